# The learning stand-ins (kNN, neural network, RBF network, SVM) learning and
# scoring 100,000 rows, beside scikit-learn's KNeighborsClassifier,
# MLPClassifier and LinearSVC (Debian python3-sklearn) on the same rows;
# NeuroPredict scores held-out rows for the check.
add_executable(learn_bench ${CMAKE_CURRENT_LIST_DIR}/learn_bench.cpp)
target_link_libraries(learn_bench PRIVATE kbx_learnkit kbx_dslib kbx_system ${CMAKE_DL_LIBS})
target_compile_definitions(learn_bench PRIVATE KBX_CMD_DIR="${KBX_CMD}")
add_dependencies(learn_bench NearLearn NeuroLearn NeuroPredict RadialLearn MarginLearn)
