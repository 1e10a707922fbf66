// The game executable.
int main() { return 0; }
