// What the compiler expects of the PE32+ target's runtime beyond the memory routines:
// the marker symbol that any floating-point use in an image refers to.
extern "C" {
int _fltused = 0;
}
