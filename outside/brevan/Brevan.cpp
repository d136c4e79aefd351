/*
 * Finds ensemble weights by building a linear program in GLPK and solving it with the simplex
 * method. Both entry points take the same path: they check the sizes, read the table of doubles,
 * set up one constraint per data row, collect the matrix entries and leave the rest to solve. That
 * helper adds the constraint on the sum of the weights, runs the solver, copies the result and
 * deletes the problem. Every error goes through failure, which marks the weights and returns 1.
 * Nothing is kept between calls.
 */
#include "outside/brevan/Brevan.h"

#include <glpk.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kMessageSize = 1024;

int32_t failure(const std::string& text, int32_t models, double* weights, char* message) {
  // With models at 0 or below the loop does not run and weights stays untouched, so this also
  // serves calls rejected for their sizes.
  for (int32_t m = 0; m < models; ++m) weights[m] = m == 0 ? -1 : 0;
  std::snprintf(message, kMessageSize, "%s", text.c_str());
  return 1;
}

bool readTable(const char* path, int32_t rows, int32_t models, std::vector<double>& table) {
  // Both factors are widened before the multiplication, so the product is not formed in 32 bits.
  table.assign(static_cast<size_t>(rows) * static_cast<size_t>(models), 0);
  std::ifstream in(path ? path : "", std::ios::binary);
  if (!in) return false;
  in.read(reinterpret_cast<char*>(table.data()), static_cast<std::streamsize>(table.size() * sizeof(double)));
  // A file shorter than rows * models doubles fails here; bytes beyond that are not read.
  return static_cast<size_t>(in.gcount()) == table.size() * sizeof(double);
}

// A sparse matrix in GLPK's 1-based triplet form.
struct Triplets {
  // GLPK starts reading at element 1, so element 0 is a filler and the entry count is size() - 1.
  std::vector<int> row{0}, col{0};
  std::vector<double> value{0};
  void add(int r, int c, double v) {
    row.push_back(r);
    col.push_back(c);
    value.push_back(v);
  }
};

// Columns 1 .. models are the weights; the rows given by the caller; the last
// row makes the weights sum to 1.  Solves and copies the weights.
int32_t solve(glp_prob* lp, Triplets& t, int32_t models, double* weights, char* message) {
  // glp_add_rows returns the number of the first row added: after 5 data rows this is row 6.
  const int total = glp_add_rows(lp, 1);
  glp_set_row_bnds(lp, total, GLP_FX, 1.0, 1.0);
  for (int m = 1; m <= models; ++m) t.add(total, m, 1.0);
  glp_load_matrix(lp, static_cast<int>(t.row.size()) - 1, t.row.data(), t.col.data(), t.value.data());
  glp_smcp parm;
  glp_init_smcp(&parm);
  parm.msg_lev = GLP_MSG_OFF;
  parm.presolve = GLP_ON;
  const int rc = glp_simplex(lp, &parm);
  const int status = glp_get_status(lp);
  // rc of 0 only says that the run ended normally; the status tells whether an optimum was
  // reached.
  if (rc != 0 || status != GLP_OPT) {
    glp_delete_prob(lp);
    return failure(status == GLP_UNBND ? "LP最適化: 解が有界ではありません(パラメータを大きくして下さい)"
                                       : "LP最適化: 最適解が見つかりませんでした",
                   models, weights, message);
  }
  // The weights are read before the problem is deleted, since they live inside it.
  for (int m = 1; m <= models; ++m) {
    double w = glp_get_col_prim(lp, m);
    weights[m - 1] = w > 0 ? w : 0.0;  // no -0 from the solver
  }
  glp_delete_prob(lp);
  message[0] = '\0';
  return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t solve_lp_for_prediction(
    int32_t rows, int32_t models, const char* wloPath, double c, const double* underWeights, double* weights,
    char* message) {
  std::vector<double> a;
  if (rows <= 0 || models <= 0) return failure("LP最適化: データがありません", models, weights, message);
  if (!readTable(wloPath, rows, models, a))
    return failure("LP最適化: 勝敗表が読めません", models, weights, message);
  // From here on the problem belongs to solve, which deletes it on success and on failure.
  glp_prob* lp = glp_create_prob();
  glp_set_obj_dir(lp, GLP_MAX);
  // Columns: w_1 .. w_M, xi_1 .. xi_R, rho.
  glp_add_cols(lp, models + rows + 1);
  for (int m = 1; m <= models; ++m) glp_set_col_bnds(lp, m, GLP_LO, 0.0, 0.0);
  for (int r = 1; r <= rows; ++r) {
    glp_set_col_bnds(lp, models + r, GLP_LO, 0.0, 0.0);
    // The objective is maximised, so slack is charged with a negative sign: c = 2 and a row weight
    // of 0.5 give -1.
    glp_set_obj_coef(lp, models + r, -c * (underWeights ? underWeights[r - 1] : 1.0));
  }
  const int rho = models + rows + 1;
  // New GLPK columns are fixed at 0, so rho must be freed explicitly; it may become negative.
  glp_set_col_bnds(lp, rho, GLP_FR, 0.0, 0.0);
  glp_set_obj_coef(lp, rho, 1.0);
  // sum_m w_m a_mr + xi_r - rho >= 0
  glp_add_rows(lp, rows);
  Triplets t;
  for (int r = 1; r <= rows; ++r) {
    glp_set_row_bnds(lp, r, GLP_LO, 0.0, 0.0);
    for (int m = 1; m <= models; ++m) {
      // The table is stored model by model: with 100 rows, model 2 and row 3 are at 1 * 100 + 2 =
      // 102.
      const double v = a[static_cast<size_t>(m - 1) * rows + (r - 1)];
      if (v != 0) t.add(r, m, v);
    }
    t.add(r, models + r, 1.0);
    t.add(r, rho, -1.0);
  }
  return solve(lp, t, models, weights, message);
}

extern "C" __attribute__((visibility("default"))) int32_t solve_lp_for_regression(
    int32_t rows, int32_t models, const char* wloPath, double /*c*/, const double* overWeights,
    const double* underWeights, double* weights, char* message) {
  std::vector<double> d;
  if (rows <= 0 || models <= 0) return failure("LP最適化: データがありません", models, weights, message);
  if (!readTable(wloPath, rows, models, d))
    return failure("LP最適化: 誤差表が読めません", models, weights, message);
  glp_prob* lp = glp_create_prob();
  glp_set_obj_dir(lp, GLP_MIN);
  // Columns: w_1 .. w_M, e+_1 .. e+_R, e-_1 .. e-_R.
  glp_add_cols(lp, models + 2 * rows);
  for (int m = 1; m <= models; ++m) glp_set_col_bnds(lp, m, GLP_LO, 0.0, 0.0);
  for (int r = 1; r <= rows; ++r) {
    glp_set_col_bnds(lp, models + r, GLP_LO, 0.0, 0.0);
    glp_set_col_bnds(lp, models + rows + r, GLP_LO, 0.0, 0.0);
    glp_set_obj_coef(lp, models + r, overWeights ? overWeights[r - 1] : 1.0);
    glp_set_obj_coef(lp, models + rows + r, underWeights ? underWeights[r - 1] : 1.0);
  }
  // sum_m w_m d_mr - e+_r + e-_r = 0
  glp_add_rows(lp, rows);
  Triplets t;
  for (int r = 1; r <= rows; ++r) {
    // An equality ties the two error parts to the weighted error: errors 3 and -1 with weights of
    // 0.5 sum to 1, so e+ exceeds e- by 1.
    glp_set_row_bnds(lp, r, GLP_FX, 0.0, 0.0);
    for (int m = 1; m <= models; ++m) {
      const double v = d[static_cast<size_t>(m - 1) * rows + (r - 1)];
      if (v != 0) t.add(r, m, v);
    }
    t.add(r, models + r, -1.0);
    t.add(r, models + rows + r, 1.0);
  }
  return solve(lp, t, models, weights, message);
}
