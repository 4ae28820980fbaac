# The tests of the POSIX program that run in a private network namespace,
# most with a wiki served there: they wait more than they compute, so each
# is registered as waiting (cmake/tests.cmake), and CTest runs them side by
# side. Included from CMakeLists.txt.
set(top ${CMAKE_SOURCE_DIR})
set(python ${Python3_EXECUTABLE})
set(program $<TARGET_FILE:kelvara-docs>)

kelvara_test(NAME netns WAITS
             COMMAND ${top}/tests/in-netns.sh --hosts ${CMAKE_BINARY_DIR}/netns-hosts
                     $<TARGET_FILE:kelvara-netns-tests>)
kelvara_test(NAME tls WAITS
             COMMAND ${top}/tests/with-sample-wiki.sh --https good --proxy --resolves-to 127.0.0.1
                     $<TARGET_FILE:kelvara-tls-tests>)

# On a clean generated wiki, made once into the build folder with the plain
# run that the others are held to: a wiki behind HTTPS, refused
# certificates, failures that pass on a second try, wikis that give nothing
# (NetworkTest); the wiki on IPv6 only, a first address that refuses or
# drops (AddressTest); the wiki through tinyproxy (ProxyTest). Each test
# method is a test of its own.
set(network_test ${top}/tests/network_test.py)
kelvara_test(NAME network_clean_wiki WAITS FIXTURES_SETUP clean_wiki LABELS network
             COMMAND ${python} ${network_test} ${program} ${CMAKE_BINARY_DIR}/clean-wiki --prepare)
kelvara_python_tests(NAME network SCRIPT ${network_test} EACH method WAITS
                     FIXTURES_REQUIRED clean_wiki LABELS network COST 30
                     COMMAND ${python} ${network_test} ${program} ${CMAKE_BINARY_DIR}/clean-wiki)

# The sample wiki behind HTTPS, served by nginx with gzip and few requests
# per kept connection, by a server that closes each connection after one
# answer without saying so, and by one that answers HTTP/1.0: each run the
# plain run byte for byte, with few TLS handshakes.
kelvara_test(NAME https_keepalive WAITS LABELS network COST 40
             COMMAND ${python} ${top}/tests/https_keepalive_test.py ${program})

# Servers that misbehave, over TLS: a second answer nobody asked for, a
# stray CR LF, a body past its length (each run the plain run byte for
# byte), a head of 300 MB (the page fails at once). The drip, a byte every
# 5 s, fails its page after three tries of a minute: a test of its own.
set(misbehaving_servers_test ${top}/tests/misbehaving_servers_test.py)
kelvara_test(NAME misbehaving_servers WAITS LABELS network memory COST 70
             COMMAND ${python} ${misbehaving_servers_test} ${program}
                     unasked_answer stray_crlf long_body huge_head)
kelvara_test(NAME misbehaving_server_drip WAITS LABELS network memory long COST 220
             COMMAND ${python} ${misbehaving_servers_test} ${program} drip)
set_tests_properties(misbehaving_server_drip PROPERTIES TIMEOUT 550)

# The whole program on the sample wiki, each test method in a namespace of
# its own.
set(whole_program_test ${top}/tests/whole_program_test.py)
kelvara_python_tests(NAME whole_program SCRIPT ${whole_program_test} EACH method WAITS COST 15
                     COMMAND ${top}/tests/with-sample-wiki.sh ${python} ${whole_program_test}
                             ${program})
# The same run against a wiki that answers each page after 0 to 30 ms and
# serves connections at once: the pages arrive out of order.
kelvara_test(NAME whole_program_delayed WAITS COST 20
             COMMAND ${top}/tests/with-sample-wiki.sh --delay 0-30 ${python} ${whole_program_test}
                     ${program} WholeRunTest.test_invalid_folders_then_the_whole_job)
# A member page that never ends. Its memory bound holds for plain builds
# only: the sanitizers' own memory would count against it.
kelvara_test(NAME endless_page WAITS LABELS memory COST 20
             COMMAND ${python} ${top}/tests/endless_page_test.py ${program})
# Command pages that together pass the records' budget: nothing is changed,
# and the run's memory stays bounded (plain builds only, as above).
kelvara_test(NAME records_budget WAITS LABELS memory COST 20
             COMMAND ${python} ${top}/tests/records_budget_test.py ${program})
kelvara_test(NAME browser WAITS LABELS browser COST 15
             COMMAND ${top}/tests/with-sample-wiki.sh ${top}/tests/browser/run.sh ${program}
                     ${CMAKE_BINARY_DIR})
kelvara_test(NAME install WAITS COST 15 COMMAND ${top}/tests/install_test.sh ${CMAKE_BINARY_DIR})
# The whole job against a real MediaWiki 1.39 (Debian's package, php-fpm,
# SQLite), which writes today's markup; prepared once into the build
# folder's mediawiki/, which the test has alone while it prepares it.
kelvara_test(NAME mediawiki WAITS LABELS mediawiki COST 60 LOCKS mediawiki_cache
             COMMAND ${top}/tests/with-sample-wiki.sh --mediawiki ${CMAKE_BINARY_DIR}/mediawiki
                     ${python} ${top}/tests/mediawiki/whole_program_test.py ${program})
# A small wiki in today's markup on the sample wiki's server: a listing
# over several pages, one of them missing, and a page that gives no name.
kelvara_test(NAME todays_markup_wiki WAITS COST 10
             COMMAND ${python} ${top}/tests/todays_markup_wiki_test.py ${program})
# Nothing half-written, one run at a time: a full disk (a tmpfs over each
# output folder) and runs killed at chosen points of the output phase (by
# strace) leave each output as it was or as the run meant it; two runs at
# once end as two in a row; links are written through, modes kept, and a
# link planted at a temporary name is not followed.
set(output_faults_test ${top}/tests/output_faults_test.py)
kelvara_test(NAME output_faults WAITS COST 140
             COMMAND ${python} ${output_faults_test} ${program}
                     OutputFaultsTest RunsAtOnceTest LinksTest)
# A second run gives up after its minute of waiting for the first.
kelvara_test(NAME output_lock_give_up WAITS LABELS long COST 120
             COMMAND ${python} ${output_faults_test} ${program} GiveUpTest)
