// Holds a file open while another program runs: opens PATH for reading
// without any sharing, as the end-to-end driver's leftovers scenario does,
// so that nothing can delete it. Prints "held" once it is, then keeps the
// handle until its standard input ends; prints "not held: error N" and exits
// 1 when the file cannot be opened.
//
// Usage: kvet_hold_open PATH
#include <windows.h>

#include <stdio.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: kvet_hold_open PATH\n");
        return 2;
    }
    HANDLE held = CreateFileA(argv[1], GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (held == INVALID_HANDLE_VALUE) {
        printf("not held: error %lu\n", GetLastError());
        return 1;
    }
    printf("held\n");
    fflush(stdout);
    while (getchar() != EOF) {
    }
    CloseHandle(held);
    return 0;
}
