// The fuzz target: turns its bytes into one call of the module through the stand-in host and checks
// that the call ends as a user must see it end, with the transform the plain loops give (run in the
// input's own precision, double or single, and a result of its class) or with the message the
// argument contract names, and that it leaves no array behind and its inputs untouched.
// Anything else aborts, and so does every sanitizer finding; libFuzzer then keeps the input.
//
// The bytes, read from the front (missing bytes read as 0):
//   nlhs      b % 6 - 1, so -1 ... 4
//   nrhs      b % 6 - 1; that many inputs follow (none when it is below 1, and prhs is then NULL)
//   trouble   b % 3: 0 none; 1 none either (it failed one of the module's allocations, when the
//             module still made any); 2 the host creates no array of more than 8 << (next byte % 20)
//             bytes per part
//   parameter for the trouble
//   per input:
//     kind    (b & 0x7F) % 18, see kinds[] below; bit 0x80 makes a numeric input complex
//     rank    b % 3 + 1 dimensions, each one byte:
//               0x00-0x3F  b % 8                          0 ... 7
//               0x40-0x7F  2^((b & 0x3F) % 13)             1 ... 4096
//               0x80-0xBF  2^((b & 0x3F) % 13) + 1
//               0xC0-0xFF  2^((b & 0x3F) % 13) - 1
//             (the element count is held to 2^14 by shortening the later dimensions)
//     fill    b % 4 selects the sample mix, b / 4 seeds it; for text, mix 3 is instead the text
//             texts[b / 4 % count], repeated or cut to the array's size, column after column
//     first   b < 32: element 0 (real part) becomes firsts[b], converted to the input's class
//     nzmax   for sparse inputs only
#include "../reference.h"
#include "../support.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

using reference::ordering;

const size_t element_budget = size_t(1) << 14;

struct kind_info {
    const char* name;
    mxClassID classid;
    bool complex;
    bool sparse;
};

const kind_info kinds[18] = {
    {"double", mxDOUBLE_CLASS, false, false},
    {"double_complex", mxDOUBLE_CLASS, true, false},
    {"sparse", mxDOUBLE_CLASS, false, true},
    {"sparse_complex", mxDOUBLE_CLASS, true, true},
    {"single", mxSINGLE_CLASS, false, false},
    {"single_complex", mxSINGLE_CLASS, true, false},
    {"int8", mxINT8_CLASS, false, false},
    {"uint8", mxUINT8_CLASS, false, false},
    {"int16", mxINT16_CLASS, false, false},
    {"uint16", mxUINT16_CLASS, false, false},
    {"int32", mxINT32_CLASS, false, false},
    {"uint32", mxUINT32_CLASS, false, false},
    {"int64", mxINT64_CLASS, false, false},
    {"uint64", mxUINT64_CLASS, false, false},
    {"logical", mxLOGICAL_CLASS, false, false},
    {"char", mxCHAR_CLASS, false, false},
    {"cell", mxCELL_CLASS, false, false},
    {"struct", mxSTRUCT_CLASS, false, false},
};

// Texts for char arrays: the names in several cases, and texts that only resemble one. Embedded NULs
// and letters beyond ASCII are written with explicit lengths.
const std::u16string texts[] = {
    u"sequency", u"SEQUENCY", u"Sequency", u"hadamard", u"HadaMard", u"natural", u"NATURAL", u"dyadic",
    u"DYADIC", u"paley", u"Paley", u"", u"sequency ", u" paley", u"seq", u"sequencyy", u"walsh",
    u"hadamard natural", std::u16string(u"dyadic\0", 7), std::u16string(u"pa\0ley", 6),
    u"\u0170\u0161\u016c\u0165\u0179", u"d\u00fdadic", u"2", u"natura", u"paleypaley",
};
const size_t text_count = sizeof texts / sizeof texts[0];

// The names, and the order each one selects.
struct order_name {
    const char* name;
    ordering order;
};
const order_name names[] = {
    {"sequency", ordering::sequency},
    {"hadamard", ordering::natural},
    {"natural", ordering::natural},
    {"dyadic", ordering::dyadic},
    {"paley", ordering::dyadic},
};

// Values for the first element: the order argument's decisive one, and the first sample.
const double firsts[32] = {
    0.0, -0.0, 1.0, -1.0, 2.0, 1.9999999999999998, 2.0000000000000004, 1.999,
    2.5, 3.0, INFINITY, -INFINITY, NAN, -NAN, 1e300, -1e300,
    4.9e-324, -4.9e-324, 0.5, 1.5, 255.0, 256.0, 65535.0, 2147483648.0,
    9.2233720368547758e18, -9.2233720368547758e18, 1.9999999, 2.0000001, 127.0, -128.0, 1e-300, 4.0,
};

struct reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
};

uint64_t splitmix(uint64_t& state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Conversions into integer classes saturate, and NaN becomes 0, as the host's own casts do; a
// plain cast of such values would be undefined.
template <typename T>
T saturated(double v)
{
    if (std::isnan(v))
        return 0;
    if (v <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (v >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

struct input {
    const kind_info* kind = nullptr;
    bool complex = false;
    std::vector<mwSize> dims; // as the host keeps them
    array made;
    std::vector<unsigned char> real_bytes, imag_bytes; // what the module must leave as it found
    bool has_first = false;
    double first = 0.0; // the real part of element 0, as stored, read back as a double
    std::u16string chars; // a char array's characters, as stored

    size_t count() const
    {
        size_t c = 1;
        for (mwSize d : dims)
            c *= d;
        return c;
    }
    long long rows() const { return static_cast<long long>(dims[0]); }
    long long columns() const
    {
        long long c = 1;
        for (size_t i = 1; i < dims.size(); ++i)
            c *= static_cast<long long>(dims[i]);
        return c;
    }
};

mwSize dimension(uint8_t b)
{
    const mwSize power = mwSize(1) << ((b & 0x3F) % 13);
    if (b < 0x40)
        return b % 8;
    if (b < 0x80)
        return power;
    if (b < 0xC0)
        return power + 1;
    return power - 1;
}

double sample(uint64_t& state, int mix)
{
    static const double specials[] = {0.0, -0.0, INFINITY, -INFINITY, NAN, 4.9e-324, -2.2250738585072009e-308, 1.0};
    const uint64_t r = splitmix(state);
    switch (mix) {
    case 0:
        return static_cast<double>(static_cast<int>(r % 2001) - 1000);
    case 1:
        return std::ldexp(static_cast<double>(static_cast<int64_t>(r >> 11) - (int64_t(1) << 52)) / 4503599627370496.0,
            static_cast<int>((r >> 3) % 121) - 60);
    case 2:
        return r % 4 == 0 ? specials[(r >> 8) % 8] : static_cast<double>(static_cast<int>(r % 17) - 8);
    default:
        return 3.0;
    }
}

// Writes value v into element i of a part of the given class.
void store(void* data, mxClassID classid, size_t i, double v)
{
    switch (classid) {
    case mxDOUBLE_CLASS: static_cast<double*>(data)[i] = v; break;
    case mxSINGLE_CLASS: static_cast<float*>(data)[i] = std::isfinite(v) && std::fabs(v) > 3.4e38 ? (v > 0 ? INFINITY : -INFINITY) : static_cast<float>(v); break;
    case mxINT8_CLASS: static_cast<int8_t*>(data)[i] = saturated<int8_t>(v); break;
    case mxUINT8_CLASS: static_cast<uint8_t*>(data)[i] = saturated<uint8_t>(v); break;
    case mxINT16_CLASS: static_cast<int16_t*>(data)[i] = saturated<int16_t>(v); break;
    case mxUINT16_CLASS: static_cast<uint16_t*>(data)[i] = saturated<uint16_t>(v); break;
    case mxINT32_CLASS: static_cast<int32_t*>(data)[i] = saturated<int32_t>(v); break;
    case mxUINT32_CLASS: static_cast<uint32_t*>(data)[i] = saturated<uint32_t>(v); break;
    case mxINT64_CLASS: static_cast<int64_t*>(data)[i] = saturated<int64_t>(v); break;
    case mxUINT64_CLASS: static_cast<uint64_t*>(data)[i] = saturated<uint64_t>(v); break;
    case mxLOGICAL_CLASS: static_cast<mxLogical*>(data)[i] = v != 0 && !std::isnan(v); break;
    case mxCHAR_CLASS: static_cast<mxChar*>(data)[i] = saturated<uint16_t>(v); break;
    default: break;
    }
}

// Element 0 read back as a double, by this file's own reading of each class.
double load_first(const void* data, mxClassID classid)
{
    switch (classid) {
    case mxDOUBLE_CLASS: return *static_cast<const double*>(data);
    case mxSINGLE_CLASS: return *static_cast<const float*>(data);
    case mxINT8_CLASS: return *static_cast<const int8_t*>(data);
    case mxUINT8_CLASS: return *static_cast<const uint8_t*>(data);
    case mxINT16_CLASS: return *static_cast<const int16_t*>(data);
    case mxUINT16_CLASS: return *static_cast<const uint16_t*>(data);
    case mxINT32_CLASS: return *static_cast<const int32_t*>(data);
    case mxUINT32_CLASS: return *static_cast<const uint32_t*>(data);
    case mxINT64_CLASS: return static_cast<double>(*static_cast<const int64_t*>(data));
    case mxUINT64_CLASS: return static_cast<double>(*static_cast<const uint64_t*>(data));
    case mxLOGICAL_CLASS: return *static_cast<const mxLogical*>(data) ? 1.0 : 0.0;
    case mxCHAR_CLASS: return *static_cast<const mxChar*>(data);
    default: return 0.0;
    }
}

std::vector<unsigned char> bytes_of(const void* data, size_t size)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    return p ? std::vector<unsigned char>(p, p + size) : std::vector<unsigned char>();
}

input make_input(reader& r)
{
    input in;
    const uint8_t kind_byte = r.next();
    in.kind = &kinds[(kind_byte & 0x7F) % 18];
    const bool numeric = in.kind->classid >= mxDOUBLE_CLASS && in.kind->classid <= mxUINT64_CLASS;
    in.complex = in.kind->complex || (numeric && (kind_byte & 0x80));

    const int rank = r.next() % 3 + 1;
    std::vector<mwSize> dims;
    size_t product = 1;
    for (int d = 0; d < rank; ++d) {
        mwSize n = dimension(r.next());
        if (n != 0 && product * n > element_budget)
            n = element_budget / product;
        if (n != 0)
            product *= n;
        dims.push_back(n);
    }
    const uint8_t fill = r.next();
    const uint8_t first = r.next();

    if (in.kind->sparse) {
        const mwSize m = dims[0], n = dims.size() > 1 ? dims[1] : 1;
        const mwSize nzmax = r.next() % 9;
        in.made.reset(mxCreateSparse(m, n, nzmax, in.complex ? mxCOMPLEX : mxREAL));
    } else if (in.kind->classid == mxCELL_CLASS) {
        in.made.reset(mxCreateCellArray(dims.size(), dims.data()));
    } else if (in.kind->classid == mxSTRUCT_CLASS) {
        in.made.reset(mxCreateStructArray(dims.size(), dims.data(), 0, nullptr));
    } else if (in.kind->classid == mxLOGICAL_CLASS) {
        in.made.reset(mxCreateLogicalArray(dims.size(), dims.data()));
    } else if (in.kind->classid == mxCHAR_CLASS) {
        in.made.reset(mxCreateCharArray(dims.size(), dims.data()));
    } else {
        in.made.reset(mxCreateNumericArray(dims.size(), dims.data(), in.kind->classid, in.complex ? mxCOMPLEX : mxREAL));
    }
    mxArray* a = in.made.get();
    const mwSize* kept = mxGetDimensions(a);
    in.dims.assign(kept, kept + mxGetNumberOfDimensions(a));

    const bool dense_values = !in.kind->sparse && in.kind->classid != mxCELL_CLASS && in.kind->classid != mxSTRUCT_CLASS;
    const size_t count = in.count();
    if (dense_values) {
        uint64_t state = fill / 4;
        const std::u16string& t = texts[fill / 4 % text_count];
        for (size_t i = 0; i < count; ++i) {
            if (in.kind->classid == mxCHAR_CLASS && fill % 4 == 3) {
                static_cast<mxChar*>(mxGetData(a))[i] = t.empty() ? u' ' : t[i % t.size()];
                continue;
            }
            store(mxGetData(a), in.kind->classid, i, sample(state, fill % 4));
            if (in.complex)
                store(mxGetImagData(a), in.kind->classid, i, sample(state, fill % 4));
        }
        if (count > 0) {
            if (first < 32)
                store(mxGetData(a), in.kind->classid, 0, firsts[first]);
            in.has_first = true;
            in.first = load_first(mxGetData(a), in.kind->classid);
        }
        if (in.kind->classid == mxCHAR_CLASS) {
            const mxChar* c = static_cast<const mxChar*>(mxGetData(a));
            in.chars.assign(c, c + count);
        }
        const size_t size = count * mxGetElementSize(a);
        in.real_bytes = bytes_of(mxGetData(a), size);
        if (in.complex)
            in.imag_bytes = bytes_of(mxGetImagData(a), size);
    }
    return in;
}

struct expectation {
    const char* message = nullptr; // NULL: a result
    std::string host_message;      // when the host refuses to create the result
    ordering order = ordering::sequency;
};

// Whether the characters spell a name, ASCII letters in either case, and which order it is.
bool spells_a_name(const std::u16string& chars, ordering* order)
{
    for (const order_name& n : names) {
        const std::string name = n.name;
        if (chars.size() != name.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) {
            const char16_t c = chars[i];
            same = (c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c) == static_cast<char16_t>(name[i]);
        }
        if (same) {
            *order = n.order;
            return true;
        }
    }
    return false;
}

// The order a text names: one row of characters that spell a name.
bool named_order(const input& o, ordering* order)
{
    return o.dims.size() == 2 && o.dims[0] == 1 && spells_a_name(o.chars, order);
}

bool power_of_two_above_one(long long n)
{
    return n >= 2 && (n & (n - 1)) == 0;
}

// The argument contract, read off the inputs as this file built them.
expectation expect(int nlhs, int nrhs, const std::vector<input>& in, int trouble, uint8_t parameter)
{
    expectation e;
    if (nlhs > 1 || nrhs < 1) {
        e.message = messages::arguments;
        return e;
    }
    const input& x = in[0];
    const bool single = x.kind->classid == mxSINGLE_CLASS;
    if ((x.kind->classid != mxDOUBLE_CLASS && !single) || x.kind->sparse) {
        e.message = messages::input_class;
        return e;
    }
    const long long rows = x.rows(), columns = x.columns();
    const long long n = rows == 1 ? columns : rows;
    if (!power_of_two_above_one(n)) {
        e.message = messages::length;
        return e;
    }
    if (nrhs >= 2 && in[1].count() > 0) {
        const input& o = in[1];
        const bool numeric = o.kind->classid >= mxDOUBLE_CLASS && o.kind->classid <= mxUINT64_CLASS;
        if (o.kind->sparse) {
            e.message = messages::order_sparse;
            return e;
        }
        if (o.kind->classid == mxCHAR_CLASS) {
            // Only one row of text, all of it, can be a name: not what a C string would read
            // of it up to a NUL, nor a row through more than two dimensions.
            if (!named_order(o, &e.order)) {
                e.message = messages::order_name;
                return e;
            }
        } else if (numeric || o.kind->classid == mxLOGICAL_CLASS) {
            e.order = o.first < 2.0 ? ordering::sequency : ordering::natural;
        } else {
            e.message = messages::order_class;
            return e;
        }
    }
    const size_t sample_size = single ? sizeof(float) : sizeof(double);
    if (trouble == 2 && static_cast<size_t>(rows * columns) * sample_size > (size_t(8) << (parameter % 20))) {
        char text[128];
        std::snprintf(text, sizeof text, "Out of memory: cannot create an array of size %lldx%lld.", rows, columns);
        e.host_message = text;
        return e;
    }
    return e;
}

std::string describe(int nlhs, int nrhs, const std::vector<input>& in, int trouble, uint8_t parameter)
{
    std::string s = "nlhs " + std::to_string(nlhs) + " nrhs " + std::to_string(nrhs) + " trouble "
        + std::to_string(trouble) + "/" + std::to_string(parameter);
    for (const input& i : in) {
        s += std::string(" | ") + i.kind->name + (i.complex && !i.kind->complex ? " complex" : "") + " ";
        for (size_t d = 0; d < i.dims.size(); ++d)
            s += (d ? "x" : "") + std::to_string(i.dims[d]);
        if (i.kind->classid == mxCHAR_CLASS) {
            s += " \"";
            for (char16_t c : i.chars) {
                char letter[16];
                std::snprintf(letter, sizeof letter, c >= 0x20 && c < 0x7F ? "%c" : "\\u%04x", static_cast<unsigned>(c));
                s += letter;
            }
            s += "\"";
        } else if (i.has_first) {
            char first[64];
            std::snprintf(first, sizeof first, " first %.17g", i.first);
            s += first;
        }
    }
    return s;
}

[[noreturn]] void fault(const std::string& what, const std::string& call)
{
    std::fprintf(stderr, "quelt_fuzz: %s\n  call: %s\n", what.c_str(), call.c_str());
    std::fflush(stderr);
    std::abort();
}

// The column of samples c of one part of the input, transformed by the plain loops in T's arithmetic.
template <typename T>
std::vector<T> expected_column(const unsigned char* part, long long rows, long long c, ordering order)
{
    std::vector<T> x(rows);
    std::memcpy(x.data(), part + c * rows * sizeof(T), rows * sizeof(T));
    return reference::transform<T>(x, order);
}

// Every column and part of the result, of samples of type T (the input's precision), against the
// plain loops.
template <typename T>
void check_columns(const mxArray* y, const input& x, ordering order, const std::string& call)
{
    const long long rows = x.rows(), columns = x.columns();
    const bool vector = rows == 1 || columns == 1;
    const long long n = vector ? rows * columns : rows;
    const long long count = vector ? 1 : columns;
    for (int part = 0; part < (x.complex ? 2 : 1); ++part) {
        const unsigned char* source = part ? x.imag_bytes.data() : x.real_bytes.data();
        const T* got = static_cast<const T*>(part ? mxGetImagData(y) : mxGetData(y));
        for (long long c = 0; c < count; ++c) {
            const std::vector<T> want = expected_column<T>(source, n, c, order);
            const long long at = first_difference_at(want, got + c * n);
            if (at >= 0)
                fault((part ? "imaginary" : "real") + std::string(" part of column ") + std::to_string(c)
                        + " differs from the plain loops: " + show_first_difference(want, got + c * n, at),
                    call);
        }
    }
}

void check_result(const mxArray* y, const input& x, ordering order, const std::string& call)
{
    const long long rows = x.rows(), columns = x.columns();
    if (mxGetClassID(y) != x.kind->classid || mxIsSparse(y) || mxGetNumberOfDimensions(y) != 2
        || static_cast<long long>(mxGetM(y)) != rows || static_cast<long long>(mxGetN(y)) != columns
        || mxIsComplex(y) != x.complex)
        fault("the result has the wrong class, shape or complexity", call);
    if (x.kind->classid == mxSINGLE_CLASS)
        check_columns<float>(y, x, order, call);
    else
        check_columns<double>(y, x, order, call);
}

std::string outcome_kind(const expectation& e, const input* x)
{
    if (!e.host_message.empty())
        return "creation_refused";
    if (e.message)
        return e.message;
    const bool vector = x->rows() == 1 || x->columns() == 1;
    const char* order = e.order == ordering::sequency ? " sequency" : e.order == ordering::natural ? " natural" : " dyadic";
    return std::string(vector ? "vector" : "matrix") + order;
}

std::string shape_kind(const input& i)
{
    const long long rows = i.rows(), columns = i.columns();
    if (i.count() == 0)
        return "empty";
    if (i.count() == 1)
        return "1x1";
    const long long n = rows == 1 ? columns : rows;
    const char* length = power_of_two_above_one(n) ? "pow2" : "other";
    if (i.dims.size() > 2)
        return std::string("nd_") + length;
    return std::string(rows == 1 || columns == 1 ? "vector_" : "matrix_") + length;
}

// One line per input into the file named by QUELT_FUZZ_KINDS, for counting what a corpus covers.
void record_kind(int nlhs, int nrhs, const std::vector<input>& in, int trouble, const expectation& e)
{
    static const char* path = std::getenv("QUELT_FUZZ_KINDS");
    if (!path)
        return;
    std::string line = std::string(nlhs > 1 ? "outputs>1" : "outputs<=1") + " inputs="
        + (nrhs < 1 ? "none" : nrhs > 2 ? "more" : std::to_string(nrhs));
    for (size_t i = 0; i < in.size() && i < 2; ++i) {
        line += std::string(" ") + in[i].kind->name + (in[i].complex && !in[i].kind->complex ? "_complex" : "");
        if (i == 0)
            line += ":" + shape_kind(in[0]);
        ordering named;
        if (i == 1 && in[1].kind->classid == mxCHAR_CLASS && in[1].count() > 0)
            line += named_order(in[1], &named) ? ":name"
                : in[1].dims.size() == 2 && in[1].dims[0] == 1 ? ":other_text" : ":text_not_a_row";
    }
    line += std::string(" trouble=") + std::to_string(trouble) + " -> " + outcome_kind(e, in.empty() ? nullptr : &in[0]);
    std::ofstream(path, std::ios::app) << line << "\n";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
#if defined(QUELT_FUZZ_MODULE)
    setenv("QUELT_MODULE", QUELT_FUZZ_MODULE, 0);
#endif
    module_entry(); // loads the module before the first input, so its coverage counts from the start
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    reader r{data, size};
    const int nlhs = r.next() % 6 - 1;
    const int nrhs = r.next() % 6 - 1;
    const int trouble = r.next() % 3;
    const uint8_t parameter = r.next();

    std::vector<input> in;
    for (int i = 0; i < nrhs; ++i)
        in.push_back(make_input(r));
    std::vector<const mxArray*> prhs;
    for (const input& i : in)
        prhs.push_back(i.made.get());

    const std::string call = describe(nlhs, nrhs, in, trouble, parameter);
    const expectation e = expect(nlhs, nrhs, in, trouble, parameter);
    record_kind(nlhs, nrhs, in, trouble, e);

    std::vector<mxArray*> plhs(nlhs > 1 ? nlhs : 1, nullptr);
    char message[512] = "";
    const long long live = host_live_arrays();
    if (trouble == 2)
        host_set_array_limit(size_t(8) << (parameter % 20));
    const int failed = host_call(module_entry(), nlhs, plhs.data(), nrhs, prhs.empty() ? nullptr : prhs.data(),
        message, sizeof message);
    host_set_array_limit(static_cast<size_t>(-1));
    array result(plhs[0]);
    for (size_t i = 1; i < plhs.size(); ++i)
        if (plhs[i])
            fault("an output slot beyond the first was filled", call);

    const char* wanted = e.message ? e.message : !e.host_message.empty() ? e.host_message.c_str() : nullptr;
    if (wanted) {
        if (!failed)
            fault(std::string("the call returned a result; expected \"") + wanted + "\"", call);
        if (std::strcmp(message, wanted) != 0)
            fault(std::string("expected \"") + wanted + "\", got \"" + message + "\"", call);
        if (result)
            fault("a refused call left a result", call);
    } else {
        if (failed)
            fault(std::string("expected a result, got \"") + message + "\"", call);
        if (!result)
            fault("the call returned without a result", call);
        check_result(result.get(), in[0], e.order, call);
    }
    for (const input& i : in) {
        if (i.real_bytes != bytes_of(mxGetData(i.made.get()), i.real_bytes.size())
            || i.imag_bytes != bytes_of(mxGetImagData(i.made.get()), i.imag_bytes.size()))
            fault("the call changed one of its inputs", call);
    }
    result.reset();
    if (host_live_arrays() != live)
        fault("the call left " + std::to_string(host_live_arrays() - live) + " arrays behind", call);
    return 0;
}
