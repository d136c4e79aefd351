# The rule-mining stand-ins: assoc on 1,000,000 rows and sequential on 100,000
# sequences, beside Weka's Apriori and GeneralizedSequentialPatterns when Debian's
# weka is installed.
add_executable(rulemine_bench ${CMAKE_CURRENT_LIST_DIR}/rulemine_bench.cpp)
target_link_libraries(rulemine_bench PRIVATE kbx_dslib kbx_system ${CMAKE_DL_LIBS})
target_compile_definitions(rulemine_bench PRIVATE KBX_CMD_DIR="${KBX_CMD}")
add_dependencies(rulemine_bench RuleMiner SeqMiner)
