#pragma once
// Models of the prediction benchmarks: a tree of seven nodes and naive Bayes
// over the rows x, y (numbers), z (red or blue), class cls (yes or no).
namespace benchmodels {

inline const char* kTree =
    "DecisionTree\r\ntarget\t1\tcls\r\nclasses\tyes\tno\r\nnodes\t7\r\n1\t0\t\t\t500,500\r\n"
    "2\t1\tx\t<= 5\t300,200\r\n3\t1\tx\t> 5\t200,300\r\n4\t2\tz\tin red\t200,50\r\n5\t2\tz\tin blue\t100,150\r\n"
    "6\t3\ty\t<= 3\t50,100\r\n7\t3\ty\t> 3\t150,200\r\n";
inline const char* kBayes =
    "NaiveBayes\r\ntarget\tcls\r\nsmoothing\t1\r\nclasses\tyes\tno\r\npriors\t0.6\t0.4\r\n"
    "category\tz\t2\r\nred\t400\t100\r\nblue\t200\t300\r\nnumber\tx\r\nmean\t4\t6\r\nsd\t2.5\t2.5\r\n"
    "number\ty\r\nmean\t6\t4\r\nsd\t3\t3\r\n";

}  // namespace benchmodels
