// A library without the export "em".
extern "C" __attribute__((visibility("default"))) int other() { return 0; }
