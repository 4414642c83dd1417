// A firmware source with a global object that needs dynamic initialisation: the PE32+
// build must refuse it, since no firmware image runs constructors.
unsigned ReadCounterAtRunTime();
unsigned gCounterAtStart = ReadCounterAtRunTime();
