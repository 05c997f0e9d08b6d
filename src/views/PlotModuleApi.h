/* The plot drawing as kinovo-run loads it: a module of its own, opened only for
 * --plot, so that the batch runner starts without Qt. Plain C, no Qt types. */
#ifndef KINOVO_VIEWS_PLOT_MODULE_API_H
#define KINOVO_VIEWS_PLOT_MODULE_API_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct KinovoPlotCurve {
    const char* name;      /* the legend's text, UTF-8 */
    size_t count;          /* samples */
    const double* times;   /* not falling */
    const double* values;
};

struct KinovoPlotRequest {
    const char* path;      /* ends in .png or .svg */
    int width;
    int height;
    size_t curveCount;
    const struct KinovoPlotCurve* curves;
    int hasCursor;         /* draw a line at cursorTime */
    double cursorTime;
    char* error;           /* receives the reason of a failure, terminated */
    size_t errorCapacity;
};

/* 0 when the file was written; otherwise 1 and the reason in request->error. */
int kinovo_plot_write(const struct KinovoPlotRequest* request);
typedef int (*KinovoPlotWrite)(const struct KinovoPlotRequest* request);

#define KINOVO_PLOT_MODULE_NAME "kinovo-plot.so"
#define KINOVO_PLOT_ENTRY "kinovo_plot_write"

#ifdef __cplusplus
}
#endif

#endif
