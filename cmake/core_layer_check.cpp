// Links the whole logic layer without Qt Widgets; never run.
int main() { return 0; }
