# Installs the web page's npm packages into DEST exactly as package-lock.json pins them, with
# no install scripts run. A machine that cannot reach the registry gets no packages and a
# warning, not a failed build: the page then needs the isolation headers from its server.
file(COPY ${SOURCE}/package.json ${SOURCE}/package-lock.json DESTINATION ${DEST})
set(result "npm not found")
if(NPM)
  execute_process(COMMAND ${NPM} ci --ignore-scripts --no-audit --no-fund
    WORKING_DIRECTORY ${DEST} RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors TIMEOUT 300)
endif()
if(NOT result EQUAL 0)
  message(WARNING "The web page's npm packages could not be installed (${result}): "
                  "the site is built without coi-serviceworker.js. ${errors}")
  file(REMOVE_RECURSE ${DEST}/node_modules)
endif()
file(TOUCH ${DEST}/installed)
