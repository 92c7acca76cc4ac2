// Makes the module's scratch allocations fail on Windows.
//
// The Windows module carries its own copy of the C++ runtime, so its operator new cannot be replaced
// from the test program the way the Linux suite does it. What the module does share with the
// program is the C runtime: its operator new takes memory from msvcrt's malloc, through the entry
// for malloc in the module's import address table. While armed, that entry points to
// counting_malloc below instead.
//
// Not every malloc in the module is a scratch buffer: the OpenMP runtime and the thread library
// linked into it allocate teams and thread-local storage, and they abort rather than throw when
// malloc fails. So a call counts, and may fail, only when it comes from the module's operator new;
// the scratch buffer is the only thing the module's code allocates with new. The address of
// operator new is found in the module's COFF symbol table, and the caller of a malloc is found
// from its return address through the module's function table (.pdata).
#include "scratch_failure.h"
#include "support.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using malloc_function = void* (*)(size_t);

std::atomic<bool> armed{false};
std::atomic<long long> seen{0};
long long fail_first = 0;
long long fail_count = 0;

struct patched_module {
    HMODULE base = nullptr;
    malloc_function* malloc_slot = nullptr;
    malloc_function real_malloc = nullptr;
    std::vector<DWORD64> operator_new_starts;
};
patched_module target;

[[noreturn]] void give_up(const std::string& why)
{
    std::fprintf(stderr, "scratch allocation failure: %s\n", why.c_str());
    std::abort();
}

bool called_from_operator_new(void* return_address)
{
    DWORD64 image_base = 0;
    const RUNTIME_FUNCTION* function
        = RtlLookupFunctionEntry(reinterpret_cast<DWORD64>(return_address), &image_base, nullptr);
    if (!function || image_base != reinterpret_cast<DWORD64>(target.base))
        return false;
    for (DWORD64 start : target.operator_new_starts)
        if (image_base + function->BeginAddress == start)
            return true;
    return false;
}

__attribute__((noinline)) void* counting_malloc(size_t size)
{
    if (armed && called_from_operator_new(__builtin_return_address(0))) {
        const long long number = seen++;
        if (number >= fail_first && number - fail_first < fail_count)
            return nullptr;
    }
    return target.real_malloc(size);
}

// The address in memory of operator new(size_t) and operator new[](size_t), from the symbol table of
// the module's file (the loader maps no symbol table).
std::vector<DWORD64> operator_new_addresses(HMODULE module)
{
    char path[MAX_PATH];
    if (!GetModuleFileNameA(module, path, sizeof path))
        give_up("no file name for the module");
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    auto at = [&](size_t offset, size_t size) {
        if (offset + size > image.size())
            give_up(std::string(path) + " is cut short");
        return image.data() + offset;
    };
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, at(0, sizeof dos), sizeof dos);
    IMAGE_FILE_HEADER header;
    const size_t header_offset = dos.e_lfanew + sizeof(DWORD);
    std::memcpy(&header, at(header_offset, sizeof header), sizeof header);
    const size_t sections_offset = header_offset + sizeof header + header.SizeOfOptionalHeader;
    if (header.PointerToSymbolTable == 0)
        give_up(std::string(path) + " has no symbol table (stripped?)");

    const size_t symbols_offset = header.PointerToSymbolTable;
    const size_t strings_offset = symbols_offset + size_t(header.NumberOfSymbols) * IMAGE_SIZEOF_SYMBOL;
    std::vector<DWORD64> found;
    for (DWORD i = 0; i < header.NumberOfSymbols; ++i) {
        IMAGE_SYMBOL symbol;
        std::memcpy(&symbol, at(symbols_offset + size_t(i) * IMAGE_SIZEOF_SYMBOL, IMAGE_SIZEOF_SYMBOL), IMAGE_SIZEOF_SYMBOL);
        std::string name;
        if (symbol.N.Name.Short != 0)
            name.assign(reinterpret_cast<const char*>(symbol.N.ShortName), strnlen(reinterpret_cast<const char*>(symbol.N.ShortName), 8));
        else
            name = at(strings_offset + symbol.N.Name.Long, 1);
        if ((name == "_Znwy" || name == "_Znay") && symbol.SectionNumber > 0) {
            IMAGE_SECTION_HEADER section;
            std::memcpy(&section, at(sections_offset + size_t(symbol.SectionNumber - 1) * sizeof section, sizeof section),
                sizeof section);
            found.push_back(reinterpret_cast<DWORD64>(module) + section.VirtualAddress + symbol.Value);
        }
        i += symbol.NumberOfAuxSymbols;
    }
    if (found.empty())
        give_up(std::string(path) + " has no operator new in its symbol table");
    return found;
}

// The module's import address table entry for malloc.
malloc_function* malloc_slot_of(HMODULE module)
{
    const char* base = reinterpret_cast<const char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    malloc_function* slot = nullptr;
    for (auto* dll = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); dll->Name; ++dll) {
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA64*>(base + dll->OriginalFirstThunk);
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA64*>(const_cast<char*>(base) + dll->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++addresses) {
            if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal))
                continue;
            const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), "malloc") != 0)
                continue;
            if (slot)
                give_up("the module imports malloc twice");
            slot = reinterpret_cast<malloc_function*>(&addresses->u1.Function);
        }
    }
    if (!slot)
        give_up("the module does not import malloc");
    return slot;
}

void write_slot(malloc_function value)
{
    DWORD protection;
    if (!VirtualProtect(target.malloc_slot, sizeof value, PAGE_READWRITE, &protection))
        give_up("cannot make the import address table writable");
    *target.malloc_slot = value;
    VirtualProtect(target.malloc_slot, sizeof value, protection, &protection);
}

void find_target()
{
    if (target.base)
        return;
    // The module that holds the entry point the suite calls, loaded by now.
    HMODULE module;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(module_entry()), &module))
        give_up("cannot find the module in the process");
    target.operator_new_starts = operator_new_addresses(module);
    target.malloc_slot = malloc_slot_of(module);
    target.real_malloc = *target.malloc_slot;
    target.base = module;
}

} // namespace

void fail_scratch_allocations(long long first, long long count)
{
    find_target();
    fail_first = first;
    fail_count = count;
    seen = 0;
    armed = true;
    write_slot(counting_malloc);
}

void stop_failing_scratch_allocations()
{
    armed = false;
    if (target.base)
        write_slot(target.real_malloc);
}

long long scratch_allocations_seen()
{
    return seen;
}
