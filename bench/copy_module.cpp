// The least a module's call can cost in a host: the host creates the result, the module reads its
// input once and writes every sample of the result once. bench/octave_bench.m builds it with the
// host's own mex command and draws it as the floor of quelt's curves.
#include <cstring>
#include "mex.h"

extern "C" void mexFunction(int, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (nrhs < 1 || !mxIsDouble(prhs[0]) || mxIsComplex(prhs[0]) || mxIsSparse(prhs[0]))
        mexErrMsgTxt("One full real double input required.");
    const size_t rows = mxGetM(prhs[0]), columns = mxGetN(prhs[0]);
    plhs[0] = mxCreateDoubleMatrix(rows, columns, mxREAL);
    std::memcpy(mxGetPr(plhs[0]), mxGetPr(prhs[0]), rows * columns * sizeof(double));
}
