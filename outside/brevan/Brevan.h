#pragma once
// Brevan: the solver library that finds ensemble weights by linear
// programming (GLPK's simplex method).  The ".wlo" file holds, model after
// model and row after row, one double: +1 / -1 for a right / wrong class
// prediction, or prediction minus target for a number.
#include <cstdint>

extern "C" {
// Classification: maximise rho - C * sum(u_r xi_r) subject to
// sum_m w_m a_mr + xi_r >= rho, xi >= 0, w >= 0, sum w = 1.  underWeights may
// be null (1 for every row).  Returns 0 and fills weights[n]; on failure
// weights[0] is -1 and the message (up to 1,023 bytes) says why.
int32_t solve_lp_for_prediction(int32_t rows, int32_t models, const char* wloPath, double c,
                                const double* underWeights, double* weights, char* message);
// Regression: minimise sum(o_r e+_r + u_r e-_r) subject to
// sum_m w_m d_mr = e+_r - e-_r, e+ >= 0, e- >= 0, w >= 0, sum w = 1.
int32_t solve_lp_for_regression(int32_t rows, int32_t models, const char* wloPath, double c,
                                const double* overWeights, const double* underWeights, double* weights,
                                char* message);
}
