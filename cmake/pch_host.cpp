// Compiles the shared precompiled header of its kind; holds no code.
