/*
 * kinovo_model.h - the interface of a Kinovo simulation library.
 *
 * A simulation library is a shared object (extension "so" or "dll") that exports four
 * name tables and three to five C functions. Kinovo loads it with dlopen and finds each
 * symbol by its plain name; for the tables and functions below a name with a leading
 * underscore ("_ode") is accepted as well, the plain name is preferred.
 *
 * Name tables: arrays of zero-terminated names ended by a null pointer.
 *   AnimNames   r animation variables (they drive the geometry)
 *   ParamNames  m parameters (constant during a run, edited by the user)
 *   StateNames  n states, WITHOUT the time; Kinovo adds the time variable "t" in front
 *   InsigNames  k input signals (computed from t, x, p)
 *
 * Functions (all return nothing, take the time by value; arrays are caller-owned):
 *   insig(t, x, p, [d,] u)        u  <- input signals          (k values)
 *   ode(t, x, p, u, [d,] dxdt)    dxdt <- derivatives of x     (n values)
 *   anim(t, x, p, u, [d,] a)      a  <- animation variables    (r values)
 *   event(t, x, p, u, d, value, direction)          optional
 *   trans(t, x, p, u, d, event, newX)               optional
 * with x the n states, p the m parameters, u the k input signals and d the discrete
 * state (an integer mode).
 *
 * Events: a library that exports event, trans AND StateMatrix is a hybrid model. Its
 * functions then receive the discrete state d (the bracketed argument above). A library
 * that exports none of the three is called with the short argument lists and never sees
 * events. A library that exports some but not all of them is refused, with a message
 * naming the missing ones (its functions would be called with argument lists they were
 * not written for). Define KINOVO_MODEL_WITH_EVENTS before including this header to get
 * the declarations of the hybrid form.
 *   event fills value[i] and direction[i] for every event i (value[0] belongs to event
 *   number 1); an event happens where value[i] crosses zero: direction 0 any crossing,
 *   +1 rising only, -1 falling only. Every event ends the current integration.
 *   trans(…, event, newX) computes the state after event number `event` (from 1).
 *   StateMatrix lists the transitions {from_state, event, to_state, unused}, ended by
 *   the first record whose event is 0. After event e in mode d the run continues in
 *   the to_state of the first record {d, e, ...}; when none matches, in the
 *   terminator's to_state. A to_state of 0 means "no transition": the run ends. The
 *   discrete state is 0 after loading; a new run starts in the one shown at the time
 *   cursor (the user may edit it), a continued run in that of the last stored row.
 *   The number of events is the largest event number in the table.
 *
 * Defaults (optional): const double StateDefaults[] and ParamDefaults[] (the same
 * underscore rule) give the values the states and parameters start with when the
 * library is loaded: one value per name, in the order of StateNames and ParamNames,
 * then NAN as the end mark. A table whose end mark is missing or comes early is ignored
 * (with a line in the log). Without a table every value starts at 0; the user changes
 * values in the state and parameter views.
 *
 * The functions may be called from the simulation thread and from the user-interface
 * thread at the same time; keep them free of shared mutable state.
 *
 * Build: cc -shared -fPIC -o model.so model.c -I<kinovo>/include
 */
#ifndef KINOVO_MODEL_H
#define KINOVO_MODEL_H

#include <stdint.h>

#ifdef __cplusplus
#define KINOVO_MODEL_EXTERN_C extern "C"
#else
#define KINOVO_MODEL_EXTERN_C extern
#endif

#if defined(_WIN32)
#define KINOVO_MODEL_EXPORT KINOVO_MODEL_EXTERN_C __declspec(dllexport)
#else
#define KINOVO_MODEL_EXPORT KINOVO_MODEL_EXTERN_C __attribute__((visibility("default")))
#endif

/* One record of StateMatrix: four 32-bit signed integers, 16 bytes. */
typedef struct kinovo_transition {
    int32_t from_state;
    int32_t event;    /* 0 ends the table */
    int32_t to_state;
    int32_t unused;   /* not read */
} kinovo_transition;

/* Function types, short form (library without events). */
typedef void (*kinovo_insig_fn)(double t, const double* x, const double* p, double* u);
typedef void (*kinovo_ode_fn)(double t, const double* x, const double* p, const double* u,
                              double* dxdt);
typedef void (*kinovo_anim_fn)(double t, const double* x, const double* p, const double* u,
                               double* a);

/* Function types, hybrid form (library with events). */
typedef void (*kinovo_insig_d_fn)(double t, const double* x, const double* p, int d, double* u);
typedef void (*kinovo_ode_d_fn)(double t, const double* x, const double* p, const double* u,
                                int d, double* dxdt);
typedef void (*kinovo_anim_d_fn)(double t, const double* x, const double* p, const double* u,
                                 int d, double* a);
typedef void (*kinovo_event_fn)(double t, const double* x, const double* p, const double* u,
                                int d, double* value, double* direction);
typedef void (*kinovo_trans_fn)(double t, const double* x, const double* p, const double* u,
                                int d, int event, double* newX);

/* The exported names. (A host that only needs the types defines KINOVO_MODEL_TYPES_ONLY.) */
#ifndef KINOVO_MODEL_TYPES_ONLY
KINOVO_MODEL_EXPORT const char* AnimNames[];
KINOVO_MODEL_EXPORT const char* ParamNames[];
KINOVO_MODEL_EXPORT const char* StateNames[];
KINOVO_MODEL_EXPORT const char* InsigNames[];
/* Optional, each ended by NAN after one value per name:
 *   KINOVO_MODEL_EXPORT const double StateDefaults[];
 *   KINOVO_MODEL_EXPORT const double ParamDefaults[]; */

#ifdef KINOVO_MODEL_WITH_EVENTS
KINOVO_MODEL_EXPORT void insig(double t, const double* x, const double* p, int d, double* u);
KINOVO_MODEL_EXPORT void ode(double t, const double* x, const double* p, const double* u,
                             int d, double* dxdt);
KINOVO_MODEL_EXPORT void anim(double t, const double* x, const double* p, const double* u,
                              int d, double* a);
KINOVO_MODEL_EXPORT void event(double t, const double* x, const double* p, const double* u,
                               int d, double* value, double* direction);
KINOVO_MODEL_EXPORT void trans(double t, const double* x, const double* p, const double* u,
                               int d, int event, double* newX);
KINOVO_MODEL_EXPORT const kinovo_transition StateMatrix[];
#else
KINOVO_MODEL_EXPORT void insig(double t, const double* x, const double* p, double* u);
KINOVO_MODEL_EXPORT void ode(double t, const double* x, const double* p, const double* u,
                             double* dxdt);
KINOVO_MODEL_EXPORT void anim(double t, const double* x, const double* p, const double* u,
                              double* a);
#endif
#endif /* KINOVO_MODEL_TYPES_ONLY */

#endif /* KINOVO_MODEL_H */
