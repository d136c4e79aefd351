// The engine's shared library.  The whole engine and its automation classes
// are linked in; a program registers the classes with cvapi::registerClasses
// (bnengine/com/Registration.h).
