# The local dev stack on loopback (devservice, auth emulator, storage with the test CA).
set(MOXLIN_IDENTIFIER "app.moxlin.desktop")
set(MOXLIN_WEB_APP_ORIGIN "http://127.0.0.1:5180")
set(MOXLIN_API_ORIGIN "http://127.0.0.1:5180")
set(MOXLIN_PUBLIC_SITE_ORIGIN "http://127.0.0.1:5180")
set(MOXLIN_IDP_HOST_1 "https://apis.google.com")
set(MOXLIN_IDP_HOST_2 "https://www.gstatic.com")
# The identity provider's email sign-in links: its auth domain (the web build's, which defaults to
# the web app's host), and the Auth emulator's address where the stack runs one.
set(MOXLIN_IDP_LINK_HOST "127.0.0.1:5180")
set(MOXLIN_AUTH_EMULATOR_HOST "127.0.0.1:9099")
set(MOXLIN_STORAGE_PORT "9443")
set(MOXLIN_STORAGE_HOST "127.0.0.1")
set(MOXLIN_STORAGE_CA_FILE "$ENV{HOME}/.local/share/moxlin-dev/ca.pem")
set(MOXLIN_UPDATER_ENDPOINT "http://127.0.0.1:5180/desktop/updates/latest.json")
# TEST ONLY: the public half of e2e/fixtures/update-signing/dev-test-key.json, whose private half
# is public too, so tests can sign installers. Never the key of a release.
set(MOXLIN_UPDATER_PUBLIC_KEY "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IENEOUE1MUJFNjBGMkQ2QTUKUldTbDF2Smd2bEdhemJTV1ozdDI3dDNwQjk1WlY1dVp5M1A5N0N0VmI5eUQ3L0xNMHhXMmFnQlgK")
set(MOXLIN_CHECKOUT_HOST_1 "127.0.0.1")
set(MOXLIN_CHECKOUT_HOST_2 "localhost")
set(MOXLIN_DEV_SERVER "http://localhost:1420/")
set(MOXLIN_ACCEPT_LOOPBACK_HTTP "true")
