// The owner of a precompiled header shared by the test executables (cmake/hrvs.cmake): it
// exists only so that the header is compiled once, with the tests' options.
int main() { return 0; }
