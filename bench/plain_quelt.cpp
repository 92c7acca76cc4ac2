// The module as it was before the fast paths: the plain butterfly loop and the plain sequency gather,
// with everything else as in src/quelt.cpp. The benchmarks build it as a second module, so that whole
// calls through the host can be timed against it in the same run. It is not shipped.

#include "mex.h"

#include "../tests/reference.h"

// Entry i is i with its eight bits in reverse order.
static const unsigned char bitreverse_lut[256] = {
    0x00, 0x80, 0x40, 0xC0, 0x20, 0xA0, 0x60, 0xE0,
    0x10, 0x90, 0x50, 0xD0, 0x30, 0xB0, 0x70, 0xF0,
    0x08, 0x88, 0x48, 0xC8, 0x28, 0xA8, 0x68, 0xE8,
    0x18, 0x98, 0x58, 0xD8, 0x38, 0xB8, 0x78, 0xF8,
    0x04, 0x84, 0x44, 0xC4, 0x24, 0xA4, 0x64, 0xE4,
    0x14, 0x94, 0x54, 0xD4, 0x34, 0xB4, 0x74, 0xF4,
    0x0C, 0x8C, 0x4C, 0xCC, 0x2C, 0xAC, 0x6C, 0xEC,
    0x1C, 0x9C, 0x5C, 0xDC, 0x3C, 0xBC, 0x7C, 0xFC,
    0x02, 0x82, 0x42, 0xC2, 0x22, 0xA2, 0x62, 0xE2,
    0x12, 0x92, 0x52, 0xD2, 0x32, 0xB2, 0x72, 0xF2,
    0x0A, 0x8A, 0x4A, 0xCA, 0x2A, 0xAA, 0x6A, 0xEA,
    0x1A, 0x9A, 0x5A, 0xDA, 0x3A, 0xBA, 0x7A, 0xFA,
    0x06, 0x86, 0x46, 0xC6, 0x26, 0xA6, 0x66, 0xE6,
    0x16, 0x96, 0x56, 0xD6, 0x36, 0xB6, 0x76, 0xF6,
    0x0E, 0x8E, 0x4E, 0xCE, 0x2E, 0xAE, 0x6E, 0xEE,
    0x1E, 0x9E, 0x5E, 0xDE, 0x3E, 0xBE, 0x7E, 0xFE,
    0x01, 0x81, 0x41, 0xC1, 0x21, 0xA1, 0x61, 0xE1,
    0x11, 0x91, 0x51, 0xD1, 0x31, 0xB1, 0x71, 0xF1,
    0x09, 0x89, 0x49, 0xC9, 0x29, 0xA9, 0x69, 0xE9,
    0x19, 0x99, 0x59, 0xD9, 0x39, 0xB9, 0x79, 0xF9,
    0x05, 0x85, 0x45, 0xC5, 0x25, 0xA5, 0x65, 0xE5,
    0x15, 0x95, 0x55, 0xD5, 0x35, 0xB5, 0x75, 0xF5,
    0x0D, 0x8D, 0x4D, 0xCD, 0x2D, 0xAD, 0x6D, 0xED,
    0x1D, 0x9D, 0x5D, 0xDD, 0x3D, 0xBD, 0x7D, 0xFD,
    0x03, 0x83, 0x43, 0xC3, 0x23, 0xA3, 0x63, 0xE3,
    0x13, 0x93, 0x53, 0xD3, 0x33, 0xB3, 0x73, 0xF3,
    0x0B, 0x8B, 0x4B, 0xCB, 0x2B, 0xAB, 0x6B, 0xEB,
    0x1B, 0x9B, 0x5B, 0xDB, 0x3B, 0xBB, 0x7B, 0xFB,
    0x07, 0x87, 0x47, 0xC7, 0x27, 0xA7, 0x67, 0xE7,
    0x17, 0x97, 0x57, 0xD7, 0x37, 0xB7, 0x77, 0xF7,
    0x0F, 0x8F, 0x4F, 0xCF, 0x2F, 0xAF, 0x6F, 0xEF,
    0x1F, 0x9F, 0x5F, 0xDF, 0x3F, 0xBF, 0x7F, 0xFF,
};

// Reversals of the low 8, 16, 24 or 32 bits of v, one table lookup per byte; higher bits of v are
// ignored and the result is never negative.
static long long bitreverse8(long long v)
{
    return bitreverse_lut[v & 0xFF];
}

static long long bitreverse16(long long v)
{
    return (static_cast<long long>(bitreverse_lut[v & 0xFF]) << 8) | bitreverse_lut[(v >> 8) & 0xFF];
}

static long long bitreverse24(long long v)
{
    return (static_cast<long long>(bitreverse_lut[v & 0xFF]) << 16)
        | (static_cast<long long>(bitreverse_lut[(v >> 8) & 0xFF]) << 8) | bitreverse_lut[(v >> 16) & 0xFF];
}

static long long bitreverse32(long long v)
{
    // Built as an unsigned 32-bit value: bit 0 of v lands on bit 31 and must not become a sign.
    const unsigned int r = (static_cast<unsigned int>(bitreverse_lut[v & 0xFF]) << 24)
        | (static_cast<unsigned int>(bitreverse_lut[(v >> 8) & 0xFF]) << 16)
        | (static_cast<unsigned int>(bitreverse_lut[(v >> 16) & 0xFF]) << 8)
        | static_cast<unsigned int>(bitreverse_lut[(v >> 24) & 0xFF]);
    return static_cast<long long>(r);
}

// The plain butterfly loop, one pass per stage, is the one the tests hold the module to.
using reference::fwht;

class QUELT {
public:
    QUELT(int nlhs, mxArray** plhs, int nrhs, const mxArray** prhs);

private:
    void order_natural(double* column, long long n) const;
    void order_sequency_single(double* column, long long n) const;
    bool transform_column(const double* in, double* out, long long n) const;
    bool transform_columns_real(const double* xr, double* yr, long long rows, long long total) const;
    bool transform_columns_complex(const double* xr, double* yr, const double* xi, double* yi,
        long long rows, long long total) const;

    bool is_complex = false;
    bool is_vector = false;
    long long (*bitreverse)(long long) = nullptr;
    void (QUELT::*order)(double*, long long) const = &QUELT::order_natural;
    long long shift = 0;
    long long length = 0;
};

void QUELT::order_natural(double*, long long) const
{
}

// Position s of sequency order holds natural coefficient rev_k(gray(s)). The W-bit reversal of a
// k-bit value has the k-bit reversal in its top k bits, so shifting right by W - k recovers it.
void QUELT::order_sequency_single(double* column, long long n) const
{
    double* scratch = new double[n];
    for (long long j = 1; j < n; ++j)
        scratch[j] = column[j];
    for (long long j = 1; j < n; ++j) {
        const long long gray = j ^ (j >> 1);
        const unsigned long long reversed = static_cast<unsigned long long>(bitreverse(gray));
        column[j] = scratch[static_cast<long long>(reversed >> shift)];
    }
    delete[] scratch;
}

// One column and part: the butterfly, then the chosen ordering. Returns false when the ordering could
// not get its scratch buffer. The exception is only recorded here, never carried further: it must not
// leave an OpenMP region, and the host's error function must not run while it is active, since a host
// may leave the call by longjmp.
bool QUELT::transform_column(const double* in, double* out, long long n) const
{
    fwht(in, out, n);
    try {
        (this->*order)(out, n);
    } catch (...) {
        // The scratch allocation is the only thing in the module that can throw.
        return false;
    }
    return true;
}

// The columns are split statically into one contiguous block per thread of the runtime's default
// team; each column is computed by one thread exactly as a vector would be, so the result does not
// depend on the number of threads.
bool QUELT::transform_columns_real(const double* xr, double* yr, long long rows, long long total) const
{
    bool failed = false;
#pragma omp parallel reduction(|| : failed)
    {
#pragma omp for schedule(static)
        for (long long offset = 0; offset < total; offset += rows) {
            if (!failed)
                failed = !transform_column(xr + offset, yr + offset, rows);
        }
    }
    return failed;
}

bool QUELT::transform_columns_complex(const double* xr, double* yr, const double* xi, double* yi,
    long long rows, long long total) const
{
    bool failed = false;
#pragma omp parallel reduction(|| : failed)
    {
#pragma omp for schedule(static)
        for (long long offset = 0; offset < total; offset += rows) {
            if (!failed)
                failed = !transform_column(xr + offset, yr + offset, rows)
                    || !transform_column(xi + offset, yi + offset, rows);
        }
    }
    return failed;
}

static const char* const message_arguments = "One output and one input required.";
static const char* const message_class = "Input must be a full double array.";
static const char* const message_length = "Number of elements must be a power of 2 greater than 0.";
static const char* const message_too_long = "Number of elements exceeds 2^32-1.";
static const char* const message_order = "Order must be numeric.";
static const char* const message_memory = "Out of memory.";

// The whole call. Every refusal comes before the result array is created, so a refused call leaves
// nothing behind; mexErrMsgTxt does not return.
QUELT::QUELT(int nlhs, mxArray** plhs, int nrhs, const mxArray** prhs)
{
    if (nlhs > 1 || nrhs < 1)
        mexErrMsgTxt(message_arguments);

    // Other classes and sparse storage hold something else than M*N doubles where the samples
    // would be read, so they are refused before any of their data is touched.
    const mxArray* input = prhs[0];
    if (!mxIsDouble(input) || mxIsSparse(input))
        mexErrMsgTxt(message_class);

    is_complex = mxIsComplex(input);
    const long long rows = static_cast<long long>(mxGetM(input));
    const long long columns = static_cast<long long>(mxGetN(input));
    length = rows == 1 ? columns : rows;

    if (length <= 1)
        mexErrMsgTxt(message_length);
    long long odd = length;
    while (odd % 2 == 0) {
        odd /= 2;
        ++shift;
    }
    if (odd > 1)
        mexErrMsgTxt(message_length);
    const long long k = shift;

    is_vector = rows == 1 || columns == 1;

    // An empty order argument stands for the default. Otherwise only the real part of its first
    // element counts; the ordered comparison sends NaN to natural order.
    bool sequency = true;
    if (nrhs >= 2 && !mxIsEmpty(prhs[1])) {
        const mxArray* choice = prhs[1];
        if (mxIsSparse(choice) || !(mxIsNumeric(choice) || mxIsLogical(choice)))
            mexErrMsgTxt(message_order);
        sequency = mxGetScalar(choice) < 2.0;
    }
    if (sequency) {
        order = &QUELT::order_sequency_single;
        if (k <= 8) {
            bitreverse = bitreverse8;
            shift = 8 - k;
        } else if (k <= 16) {
            bitreverse = bitreverse16;
            shift = 16 - k;
        } else if (k <= 24) {
            bitreverse = bitreverse24;
            shift = 24 - k;
        } else if (k <= 32) {
            bitreverse = bitreverse32;
            shift = 32 - k;
        } else {
            mexErrMsgTxt(message_too_long);
        }
    }

    // The host ends the call itself when it cannot create the array.
    plhs[0] = mxCreateDoubleMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(columns),
        is_complex ? mxCOMPLEX : mxREAL);
    const double* xr = mxGetPr(input);
    double* yr = mxGetPr(plhs[0]);
    const double* xi = nullptr;
    double* yi = nullptr;
    if (is_complex) {
        xi = mxGetPi(input);
        yi = mxGetPi(plhs[0]);
    }

    bool failed;
    if (is_vector) {
        failed = !transform_column(xr, yr, length);
        if (!failed && is_complex)
            failed = !transform_column(xi, yi, length);
    } else if (is_complex) {
        failed = transform_columns_complex(xr, yr, xi, yi, rows, rows * columns);
    } else {
        failed = transform_columns_real(xr, yr, rows, rows * columns);
    }
    if (failed)
        mexErrMsgTxt(message_memory);
}

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    QUELT call(nlhs, plhs, nrhs, prhs);
    (void)call;
}
