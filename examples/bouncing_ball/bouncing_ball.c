/*
 * bouncing_ball.c - a ball dropped onto a floor, bouncing with restitution.
 *
 * A small hybrid model for Kinovo: two states, one event and one transition.
 *
 *   states      h  height of the ball's lowest point above the floor [m]
 *               v  vertical velocity, upwards positive [m/s]
 *   parameters  g  gravitational acceleration [m/s^2]
 *               e  coefficient of restitution, 0 (dead) ... 1 (perfectly elastic)
 *               r  radius of the ball [m], used only for the animation
 *   input       energy  mechanical energy per unit mass, v^2/2 + g h [J/kg]
 *   animation   z       height of the ball's centre, h + r [m]
 *               radius  r, so that a geometry can size the sphere
 *
 * In flight:  dh/dt = v,  dv/dt = -g.
 * Event 1:    the height falls through 0 (the ball reaches the floor moving down).
 * Transition: the ball leaves the floor with its velocity reversed and scaled by e.
 *
 * Discrete states: 0 before the first bounce (as after loading), 1 afterwards.
 * StateMatrix sends event 1 from either state to state 1, so the run continues after
 * every bounce. A to-state of 0 would end the run instead.
 *
 * With e < 1 the bounces get shorter and shorter and pile up at a finite time; the
 * simulation's step-size guard then ends the run ("Simulation stopped due to too small
 * integration step"), which is what a physical bouncing ball does too (it comes to rest).
 *
 * StateDefaults and ParamDefaults give the values a run starts from after loading:
 * dropped from h = 1 at rest, with g = 9.81, e = 0.8 and r = 0.1. Each table has one
 * value per name and ends with NAN. Change them in the state and parameter views.
 */
#define KINOVO_MODEL_WITH_EVENTS
#include "kinovo_model.h"

#include <math.h>

enum { H, V };       /* state indices */
enum { G, E, R };    /* parameter indices */

const char* StateNames[] = {"h", "v", 0};
const char* ParamNames[] = {"g", "e", "r", 0};
const char* InsigNames[] = {"energy", 0};
const char* AnimNames[] = {"z", "radius", 0};

/* The starting values, one per name, each table ended by NAN. */
KINOVO_MODEL_EXPORT const double StateDefaults[];
KINOVO_MODEL_EXPORT const double ParamDefaults[];
const double StateDefaults[] = {1.0, 0.0, NAN};
const double ParamDefaults[] = {9.81, 0.8, 0.1, NAN};

/* {from state, event, to state, unused}; the record with event 0 ends the table. */
const kinovo_transition StateMatrix[] = {
    {0, 1, 1, 0}, /* first bounce */
    {1, 1, 1, 0}, /* every further bounce */
    {0, 0, 0, 0},
};

void insig(double t, const double* x, const double* p, int d, double* u)
{
    (void)t;
    (void)d;
    u[0] = 0.5 * x[V] * x[V] + p[G] * x[H];
}

void ode(double t, const double* x, const double* p, const double* u, int d, double* dxdt)
{
    (void)t;
    (void)u;
    (void)d;
    dxdt[H] = x[V];
    dxdt[V] = -p[G];
}

void anim(double t, const double* x, const double* p, const double* u, int d, double* a)
{
    (void)t;
    (void)u;
    (void)d;
    a[0] = x[H] + p[R];
    a[1] = p[R];
}

void event(double t, const double* x, const double* p, const double* u, int d, double* value,
           double* direction)
{
    (void)t;
    (void)p;
    (void)u;
    (void)d;
    value[0] = x[H];   /* event 1: zero when the ball touches the floor ... */
    direction[0] = -1; /* ... counted only while falling */
}

void trans(double t, const double* x, const double* p, const double* u, int d, int event,
           double* newX)
{
    (void)t;
    (void)u;
    (void)d;
    (void)event; /* there is only event 1 */
    newX[H] = 0;  /* exactly on the floor, not a rounding error below it */
    newX[V] = -p[E] * x[V];
}
