// glintorb-mkenv (placeholder).
#include <cstdio>
int main() { return 0; }
