/* Preloaded into the sanitizer test run only: libraries are never unloaded, so that the
 * leak report at exit can still name the uninstrumented driver code (Mesa's DRI driver is
 * unloaded when the display closes) and the suppressions in lsan.supp can match it. */
int dlclose(void* handle)
{
    (void)handle;
    return 0;
}
