// The plain loops of tests/reference.h as a module, for bench/calls.cpp to time whole calls against:
// a real double vector, or each column of a real double matrix on the OpenMP team as the module
// splits them, in sequency order unless the order argument is 2 or more. It checks only what keeps
// the loops inside the arrays, and is never shipped.
#include "mex.h"

#include "../tests/reference.h"

extern "C" void mexFunction(int, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (nrhs < 1 || !mxIsDouble(prhs[0]) || mxIsComplex(prhs[0]))
        mexErrMsgTxt("The plain module takes a real double array.");
    const long long rows = static_cast<long long>(mxGetM(prhs[0]));
    const long long columns = static_cast<long long>(mxGetN(prhs[0]));
    const bool vector = rows == 1 || columns == 1;
    const long long n = vector ? rows * columns : rows;
    if (n < 2 || (n & (n - 1)) != 0)
        mexErrMsgTxt("Number of elements must be a power of 2 greater than 0.");
    const bool sequency = nrhs < 2 || mxGetScalar(prhs[1]) < 2.0;

    plhs[0] = mxCreateDoubleMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(columns), mxREAL);
    const double* x = mxGetPr(prhs[0]);
    double* y = mxGetPr(plhs[0]);
    const auto transform = [=](long long offset) {
        reference::fwht(x + offset, y + offset, n);
        if (sequency)
            reference::order_sequency(y + offset, n);
    };
    // A vector stays out of any parallel region, whose start costs more than a short transform.
    if (vector) {
        transform(0);
        return;
    }
#pragma omp parallel for schedule(static)
    for (long long c = 0; c < columns; ++c)
        transform(c * n);
}
