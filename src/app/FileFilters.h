#pragma once
// File dialog filters: the document gives them as "Description|*.a;*.b|...||"; Qt's
// dialogs take "Description (*.a *.b);;...".

#include <QString>
#include <QStringList>

// `extraPatterns` are added to the first filter (on Linux the simulation filter also
// offers shared objects). "*.*" becomes "*", so files without an extension show too.
QString QtFileFilter(const QString& pipeFilter, const QStringList& extraPatterns = {});
