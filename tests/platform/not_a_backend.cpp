// A shared object that is not a window system module: it exports no entry.
extern "C" __attribute__((visibility("default"))) int orvela_something_else() { return 1; }
