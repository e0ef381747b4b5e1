// Heap allocation counter, loaded with LD_PRELOAD into a program under measurement: every call of
// malloc, calloc and realloc (and so of operator new) is counted into a small file that the
// benchmark driver maps as well, so it can read the counts while the program runs.
//
// The file is named by ALLOC_COUNTER_FILE; without it the library only passes the calls on.
// Slots of the file (unsigned 64-bit each): 0 malloc, 1 calloc, 2 realloc.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* old, size_t size);
}

namespace {

constexpr int SLOTS = 3;
std::atomic<std::uint64_t>* counters = nullptr;

void count(int slot) {
    if (counters) counters[slot].fetch_add(1, std::memory_order_relaxed);
}

__attribute__((constructor)) void open_counter_file() {
    const char* name = std::getenv("ALLOC_COUNTER_FILE");
    if (!name || !*name) return;
    int fd = open(name, O_RDWR | O_CREAT, 0600);
    if (fd < 0) return;
    constexpr size_t size = SLOTS * sizeof(std::uint64_t);
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        close(fd);
        return;
    }
    void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return;
    counters = static_cast<std::atomic<std::uint64_t>*>(map);
}

}  // namespace

extern "C" {

void* malloc(size_t size) noexcept {
    count(0);
    return __libc_malloc(size);
}

void* calloc(size_t count_, size_t size) noexcept {
    count(1);
    return __libc_calloc(count_, size);
}

void* realloc(void* old, size_t size) noexcept {
    count(2);
    return __libc_realloc(old, size);
}

}  // extern "C"
