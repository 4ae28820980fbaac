# The tests of the POSIX program that run in a private network namespace,
# most with a wiki served there. Included from CMakeLists.txt.

add_test(NAME netns COMMAND ${CMAKE_SOURCE_DIR}/tests/in-netns.sh
         --hosts ${CMAKE_BINARY_DIR}/netns-hosts $<TARGET_FILE:kelvara-netns-tests>)
add_test(NAME tls COMMAND ${CMAKE_SOURCE_DIR}/tests/with-sample-wiki.sh --https good --proxy
                          --resolves-to 127.0.0.1 $<TARGET_FILE:kelvara-tls-tests>)

# On a clean generated wiki, made once into the build folder: a wiki
# behind HTTPS, refused certificates, failures that pass on a second try,
# wikis that give nothing (network); the wiki on IPv6 only, a first address
# that refuses or drops (network_addresses); the wiki through tinyproxy
# (network_proxy).
add_test(NAME network_clean_wiki
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/network_test.py
                 $<TARGET_FILE:kelvara-docs> ${CMAKE_BINARY_DIR}/clean-wiki --prepare)
set_tests_properties(network_clean_wiki PROPERTIES FIXTURES_SETUP clean_wiki LABELS network)
set(network_tests network network_addresses network_proxy)
set(network_classes NetworkTest AddressTest ProxyTest)
foreach(name class IN ZIP_LISTS network_tests network_classes)
  add_test(NAME ${name}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/network_test.py
                   $<TARGET_FILE:kelvara-docs> ${CMAKE_BINARY_DIR}/clean-wiki ${class})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED clean_wiki LABELS network)
endforeach()

# The sample wiki behind HTTPS, served by nginx with gzip and few requests
# per kept connection, by a server that closes each connection after one
# answer without saying so, and by one that answers HTTP/1.0: each run the
# plain run byte for byte, with few TLS handshakes.
add_test(NAME https_keepalive
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/https_keepalive_test.py
                 $<TARGET_FILE:kelvara-docs>)
set_tests_properties(https_keepalive PROPERTIES LABELS network)

# Servers that misbehave, over TLS: a second answer nobody asked for, a
# stray CR LF, a body past its length (each run the plain run byte for
# byte), a head of 300 MB (the page fails at once). The drip, a byte every
# 5 s, fails its page after three tries of a minute: a test of its own.
add_test(NAME misbehaving_servers
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/misbehaving_servers_test.py
                 $<TARGET_FILE:kelvara-docs> unasked_answer stray_crlf long_body huge_head)
add_test(NAME misbehaving_server_drip
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/misbehaving_servers_test.py
                 $<TARGET_FILE:kelvara-docs> drip)
set_tests_properties(misbehaving_servers PROPERTIES LABELS "network;memory")
set_tests_properties(misbehaving_server_drip PROPERTIES LABELS "network;memory;long" TIMEOUT 550)

add_test(NAME whole_program
         COMMAND ${CMAKE_SOURCE_DIR}/tests/with-sample-wiki.sh ${Python3_EXECUTABLE}
                 ${CMAKE_SOURCE_DIR}/tests/whole_program_test.py $<TARGET_FILE:kelvara-docs>)
# The same run against a wiki that answers each page after 0 to 30 ms and
# serves connections at once: the pages arrive out of order.
add_test(NAME whole_program_delayed
         COMMAND ${CMAKE_SOURCE_DIR}/tests/with-sample-wiki.sh --delay 0-30 ${Python3_EXECUTABLE}
                 ${CMAKE_SOURCE_DIR}/tests/whole_program_test.py $<TARGET_FILE:kelvara-docs>
                 WholeRunTest.test_invalid_folders_then_the_whole_job)
# A member page that never ends. Its memory bound holds for plain builds
# only: the sanitizers' own memory would count against it.
add_test(NAME endless_page
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/endless_page_test.py
                 $<TARGET_FILE:kelvara-docs>)
set_tests_properties(endless_page PROPERTIES LABELS memory)
# Command pages that together pass the records' budget: nothing is changed,
# and the run's memory stays bounded (plain builds only, as above).
add_test(NAME records_budget
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/records_budget_test.py
                 $<TARGET_FILE:kelvara-docs>)
set_tests_properties(records_budget PROPERTIES LABELS memory)
add_test(NAME browser
         COMMAND ${CMAKE_SOURCE_DIR}/tests/with-sample-wiki.sh
                 ${CMAKE_SOURCE_DIR}/tests/browser/run.sh $<TARGET_FILE:kelvara-docs>
                 ${CMAKE_BINARY_DIR})
set_tests_properties(browser PROPERTIES LABELS browser)
add_test(NAME install COMMAND ${CMAKE_SOURCE_DIR}/tests/install_test.sh ${CMAKE_BINARY_DIR})
# The whole job against a real MediaWiki 1.39 (Debian's package, php-fpm,
# SQLite), which writes today's markup; prepared once into the build
# folder's mediawiki/.
add_test(NAME mediawiki
         COMMAND ${CMAKE_SOURCE_DIR}/tests/with-sample-wiki.sh
                 --mediawiki ${CMAKE_BINARY_DIR}/mediawiki ${Python3_EXECUTABLE}
                 ${CMAKE_SOURCE_DIR}/tests/mediawiki/whole_program_test.py
                 $<TARGET_FILE:kelvara-docs>)
set_tests_properties(mediawiki PROPERTIES LABELS mediawiki)
# A small wiki in today's markup on the sample wiki's server: a listing
# over several pages, one of them missing, and a page that gives no name.
add_test(NAME todays_markup_wiki
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/todays_markup_wiki_test.py
                 $<TARGET_FILE:kelvara-docs>)
# Nothing half-written, one run at a time: a full disk (a tmpfs over each
# output folder) and runs killed at chosen points of the output phase (by
# strace) leave each output as it was or as the run meant it; two runs at
# once end as two in a row; links are written through, modes kept, and a
# link planted at a temporary name is not followed.
add_test(NAME output_faults
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/output_faults_test.py
                 $<TARGET_FILE:kelvara-docs> OutputFaultsTest RunsAtOnceTest LinksTest)
# A second run gives up after its minute of waiting for the first.
add_test(NAME output_lock_give_up
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/output_faults_test.py
                 $<TARGET_FILE:kelvara-docs> GiveUpTest)
set_tests_properties(output_lock_give_up PROPERTIES LABELS long)
