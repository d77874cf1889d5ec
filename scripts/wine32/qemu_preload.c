// Loaded through the private 32-bit root's etc/ld.so.preload, so only into
// programs running under qemu-i386 there. It works round two faults of
// qemu 7.2's i386 user-mode emulation that 32-bit Wine runs into.
//
// 1. MAP_FIXED_NOREPLACE is dropped and the address taken as a hint. Wine
//    then sees each reservation land elsewhere, frees it and tries the next
//    address, some 120,000 times per process start. mmap here gives the flag
//    its meaning: map at the hint, and when the mapping landed anywhere
//    else, undo it and fail with EEXIST as the kernel would.
//
// 2. qemu keeps one GDT for all threads of a process, where Linux keeps the
//    thread-local entries per thread. A thread that loads a segment register
//    with such a selector (Wine does on every signal and system call
//    boundary, qemu on every return from a signal handler) gets the base of
//    whichever thread wrote the entry last: another thread's TEB (%fs) or C
//    library thread data (%gs), and two threads at once soon crash. LDT
//    entries are per selector, so every thread gets its own there:
//    - Wine's set_thread_area for a GDT %fs selector fails (syscall below),
//      and Wine falls back to an LDT entry per thread, which it manages;
//    - the C library's %gs moves to an LDT entry of the thread's own: the
//      main thread's when the library is loaded, any other thread's when it
//      starts (pthread_create below). Wine keeps whatever %gs it finds.
//
// No C library at build time: built with gcc -m32 -nostdlib -ffreestanding,
// it makes its system calls itself; the few C library functions it calls
// are bound when the library is loaded.
typedef unsigned int size_t;

#define MAP_FIXED 0x10
#define MAP_FIXED_NOREPLACE 0x100000
#define MAP_FAILED ((void *)-1)
#define PAGE_SHIFT 12
#define EEXIST 17
#define EINVAL 22
#define EAGAIN 11
#define ENOSYS 38
#define SYS_munmap 91
#define SYS_modify_ldt 123
#define SYS_sched_yield 158
#define SYS_mmap2 192
#define SYS_set_thread_area 243
#define RTLD_NEXT ((void *)-1)

extern int *__errno_location(void);
extern void *dlsym(void *handle, const char *name);
extern void *malloc(size_t size);
extern void free(void *pointer);
extern int pthread_key_create(unsigned *key, void (*destructor)(void *));
extern int pthread_setspecific(unsigned key, const void *value);

static long syscall6(long nr, long a, long b, long c, long d, long e, long f)
{
    // ebp carries the sixth argument but may be the frame pointer, which gcc
    // will not take as an operand: eax brings the call number and that
    // argument in memory, and ebp is saved around the call.
    long nr_and_f[2] = {nr, f};
    long ret;
    __asm__ volatile("push %%ebp\n\t"
                     "mov 4(%%eax), %%ebp\n\t"
                     "mov (%%eax), %%eax\n\t"
                     "int $0x80\n\t"
                     "pop %%ebp"
                     : "=a"(ret)
                     : "a"(nr_and_f), "b"(a), "c"(b), "d"(c), "S"(d), "D"(e)
                     : "memory");
    return ret;
}

static int failed(long ret)
{
    return (unsigned long)ret > -4096UL;
}

static long fail(int error)
{
    *__errno_location() = error;
    return -1;
}

// ---------------------------------------------------------------------------
// MAP_FIXED_NOREPLACE

static void *raw_mmap(void *addr, size_t len, int prot, int flags, int fd, long long off)
{
    if (off & ((1 << PAGE_SHIFT) - 1))
        return (void *)fail(EINVAL);
    long ret = syscall6(SYS_mmap2, (long)addr, (long)len, prot, flags, fd,
                        (long)(off >> PAGE_SHIFT));
    if (failed(ret))
        return (void *)fail((int)-ret);
    return (void *)ret;
}

void *mmap64(void *addr, size_t len, int prot, int flags, int fd, long long off)
{
    if (!(flags & MAP_FIXED_NOREPLACE))
        return raw_mmap(addr, len, prot, flags, fd, off);
    // As in the kernel, the flag wins over MAP_FIXED: never replace.
    void *got = raw_mmap(addr, len, prot, flags & ~(MAP_FIXED | MAP_FIXED_NOREPLACE), fd, off);
    if (got == MAP_FAILED || got == addr)
        return got;
    syscall6(SYS_munmap, (long)got, (long)len, 0, 0, 0, 0);
    return (void *)fail(EEXIST);
}

void *mmap(void *addr, size_t len, int prot, int flags, int fd, long off)
{
    return mmap64(addr, len, prot, flags, fd, off);
}

// ---------------------------------------------------------------------------
// Thread-local segments

// Wine's %fs selectors come from LDT entry 512 up when %gs is an LDT
// selector; these are for %gs, handed out in turn so that an entry freed by
// an ending thread is not reused while that thread may still run.
#define GS_FIRST_ENTRY 4096
#define GS_ENTRIES 4096

struct user_desc {
    unsigned entry_number;
    unsigned base_addr;
    unsigned limit;
    unsigned flags;
};
// 32-bit data, 4 GiB in pages, usable: as the C library sets up %gs.
#define TLS_DESC_FLAGS 0x51
#define TLS_DESC_LIMIT 0xfffff

static unsigned short gdt_gs; // the C library's own %gs selector, in the GDT
static unsigned char gs_used[GS_ENTRIES];
static unsigned gs_next;
static unsigned gs_key;
static int gs_key_made;
static volatile int lock;

static void acquire(void)
{
    while (__sync_lock_test_and_set(&lock, 1))
        syscall6(SYS_sched_yield, 0, 0, 0, 0, 0, 0);
}

static void release(void)
{
    __sync_lock_release(&lock);
}

static unsigned short get_gs(void)
{
    unsigned short selector;
    __asm__ volatile("movw %%gs, %0" : "=r"(selector));
    return selector;
}

static void set_gs(unsigned short selector)
{
    __asm__ volatile("movw %0, %%gs" : : "r"(selector) : "memory");
}

// The C library's thread data begins with a pointer to itself: the base.
static unsigned gs_base(void)
{
    unsigned base;
    __asm__ volatile("movl %%gs:0, %0" : "=r"(base));
    return base;
}

static int is_ldt(unsigned short selector)
{
    return selector & 4;
}

// Under the lock: moves the calling thread's %gs to a free LDT entry with the
// same base. Returns the entry's index in gs_used, or -1 when it kept %gs.
static int move_gs_to_ldt(void)
{
    for (unsigned n = 0; n < GS_ENTRIES; n++) {
        unsigned i = (gs_next + n) % GS_ENTRIES;
        if (gs_used[i])
            continue;
        struct user_desc desc = {GS_FIRST_ENTRY + i, gs_base(), TLS_DESC_LIMIT, TLS_DESC_FLAGS};
        if (syscall6(SYS_modify_ldt, 0x11, (long)&desc, sizeof desc, 0, 0, 0) != 0)
            return -1;
        gs_used[i] = 1;
        gs_next = i + 1;
        set_gs((unsigned short)(((GS_FIRST_ENTRY + i) << 3) | 7));
        return (int)i;
    }
    return -1;
}

// Runs before any other thread exists, so that every thread's view of the
// LDT is the one qemu sets up here.
__attribute__((constructor)) static void move_main_thread_gs(void)
{
    gdt_gs = get_gs();
    if (is_ldt(gdt_gs))
        return;
    acquire();
    move_gs_to_ldt();
    release();
}

static void free_gs_entry(void *value)
{
    acquire();
    gs_used[(unsigned)value - 1] = 0;
    release();
}

struct thread_start {
    void *(*function)(void *);
    void *argument;
};

static void *start_thread(void *pointer)
{
    struct thread_start start = *(struct thread_start *)pointer;
    free(pointer);
    acquire();
    int entry = move_gs_to_ldt();
    release();
    if (entry >= 0 && gs_key_made)
        pthread_setspecific(gs_key, (void *)(unsigned)(entry + 1));
    return start.function(start.argument);
}

int pthread_create(void *thread, const void *attr, void *(*function)(void *), void *argument)
{
    static int (*real)(void *, const void *, void *(*)(void *), void *);
    if (!real)
        real = (int (*)(void *, const void *, void *(*)(void *), void *))dlsym(RTLD_NEXT,
                                                                                "pthread_create");
    unsigned short own = get_gs();
    if (!is_ldt(own) || is_ldt(gdt_gs))
        return real(thread, attr, function, argument);
    struct thread_start *start = (struct thread_start *)malloc(sizeof *start);
    if (!start)
        return EAGAIN;
    start->function = function;
    start->argument = argument;

    acquire();
    if (!gs_key_made)
        gs_key_made = pthread_key_create(&gs_key, free_gs_entry) == 0;
    // The C library's clone names the GDT entry of the caller's %gs for the
    // new thread: the call runs on that entry, holding this thread's base
    // meanwhile. The lock keeps other threads from rewriting it.
    struct user_desc desc = {(unsigned)gdt_gs >> 3, gs_base(), TLS_DESC_LIMIT, TLS_DESC_FLAGS};
    syscall6(SYS_set_thread_area, (long)&desc, 0, 0, 0, 0, 0);
    set_gs(gdt_gs);
    int ret = real(thread, attr, start_thread, start);
    set_gs(own);
    release();
    if (ret)
        free(start);
    return ret;
}

// Wine asks for a GDT entry for %fs through syscall(); refusing it makes Wine
// use an LDT entry per thread instead. Everything else goes through as is.
long syscall(long nr, ...)
{
    __builtin_va_list ap;
    __builtin_va_start(ap, nr);
    long a = __builtin_va_arg(ap, long), b = __builtin_va_arg(ap, long),
         c = __builtin_va_arg(ap, long), d = __builtin_va_arg(ap, long),
         e = __builtin_va_arg(ap, long), f = __builtin_va_arg(ap, long);
    __builtin_va_end(ap);
    if (nr == SYS_set_thread_area)
        return fail(ENOSYS);
    long ret = syscall6(nr, a, b, c, d, e, f);
    return failed(ret) ? fail((int)-ret) : ret;
}
