#pragma once
// SHA-256 lives with the simulation layer (the cache of compiled equations keys its
// objects by it); this name stays for the document's users.
#include "simulation/Sha256.h"
