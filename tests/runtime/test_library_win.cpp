// A library that exists only for the library-search test: it is copied into
// a folder and looked for there by name.
extern "C" __declspec(dllexport) int KwzTestLibrary() { return 1; }
