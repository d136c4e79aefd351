// The engine's shared library.  The whole engine is linked in; its COM classes
// register here.
