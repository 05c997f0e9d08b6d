/*
 * cart_pendulum.c - a pendulum hanging from a cart that runs on a rail between two
 * bumpers, as a Functional Mock-up Unit (FMI 2.0, model exchange).
 *
 * The cart (mass M) moves along x, pushed by the input force F; the bob (mass m, on a
 * massless rod of length l) swings with the angle phi from straight down:
 *   (M + m) x'' + m l (phi'' cos phi - phi'^2 sin phi) = F
 *   x'' cos phi + l phi'' + g sin phi = 0
 * When the cart reaches a bumper at x = +-xMax it bounces back with the restitution e
 * (two event indicators and a state reset); "bumps" counts the hits.
 *
 * fmu_frame.h beside this file supplies the FMI functions; this file only says what the
 * model is: its variables (value references), start values, equations and events.
 */
#define MODEL_GUID "{c4a7d3f0-6a0e-4d7b-9e3c-cart-pendulum-1}"
#define NX 4
#define NZ 2
#define NR 16
#define NI 1
#define STATE_REFS {0, 2, 4, 6}
#define DERIVATIVE_REFS {1, 3, 5, 7}
enum { X, DER_X, V, DER_V, PHI, DER_PHI, OMEGA, DER_OMEGA, CART_MASS, BOB_MASS, LENGTH, GRAVITY, X_MAX, RESTITUTION,
       FORCE, BOB_X };
enum { BUMPS };

#include <math.h>

#include "fmu_frame.h"

static void model_start(Model* m)
{
    m->r[X] = 0.0;
    m->r[V] = 0.8;
    m->r[PHI] = 0.6;
    m->r[OMEGA] = 0.0;
    m->r[CART_MASS] = 1.0;
    m->r[BOB_MASS] = 0.5;
    m->r[LENGTH] = 0.7;
    m->r[GRAVITY] = 9.81;
    m->r[X_MAX] = 1.0;
    m->r[RESTITUTION] = 0.7;
    m->r[FORCE] = 0.0;
    m->i[BUMPS] = 0;
}

static void model_calculate(Model* m)
{
    const double M = m->r[CART_MASS], mb = m->r[BOB_MASS], l = m->r[LENGTH], g = m->r[GRAVITY];
    const double s = sin(m->r[PHI]), c = cos(m->r[PHI]), w = m->r[OMEGA];
    const double a = (m->r[FORCE] + mb * s * (g * c + l * w * w)) / (M + mb * s * s);
    m->r[DER_X] = m->r[V];
    m->r[DER_V] = a;
    m->r[DER_PHI] = w;
    m->r[DER_OMEGA] = -(a * c + g * s) / l;
    m->r[BOB_X] = m->r[X] + l * s;
}

static void model_indicators(Model* m, double* z)
{
    z[0] = m->r[X_MAX] - m->r[X];  /* the right bumper */
    z[1] = m->r[X] + m->r[X_MAX];  /* the left one */
}

static void model_event(Model* m, fmi2EventInfo* info)
{
    const double reach = m->r[X_MAX] - 1e-9;
    if ((m->r[X] >= reach && m->r[V] > 0.0) || (m->r[X] <= -reach && m->r[V] < 0.0)) {
        /* on the bumper exactly, so that the indicator starts the next flight at zero */
        m->r[X] = m->r[X] > 0.0 ? m->r[X_MAX] : -m->r[X_MAX];
        m->r[V] = -m->r[RESTITUTION] * m->r[V];
        m->i[BUMPS] += 1;
        info->valuesOfContinuousStatesChanged = fmi2True;
    }
}
