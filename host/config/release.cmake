# Production values. Placeholders until the service's real ones are known.
set(MOXLIN_IDENTIFIER "app.moxlin.desktop")
set(MOXLIN_WEB_APP_ORIGIN "https://app.moxlin.app")
set(MOXLIN_API_ORIGIN "https://api.moxlin.app")
set(MOXLIN_PUBLIC_SITE_ORIGIN "https://moxlin.app")
set(MOXLIN_IDP_HOST_1 "https://apis.google.com")
set(MOXLIN_IDP_HOST_2 "https://www.gstatic.com")
# The identity provider's email sign-in links: its auth domain (the web build's, which defaults to
# the web app's host), and the Auth emulator's address where the stack runs one.
set(MOXLIN_IDP_LINK_HOST "app.moxlin.app")
set(MOXLIN_AUTH_EMULATOR_HOST "")
set(MOXLIN_STORAGE_PORT "443")
set(MOXLIN_STORAGE_HOST "storage.googleapis.com")
set(MOXLIN_STORAGE_CA_FILE "")
set(MOXLIN_UPDATER_ENDPOINT "https://app.moxlin.app/desktop/updates/latest.json")
# The publisher's update-signing public key (the Base64 form of its two-line key file). Until it
# is set, release builds start but refuse to offer updates they could not verify.
set(MOXLIN_UPDATER_PUBLIC_KEY "")
set(MOXLIN_CHECKOUT_HOST_1 "checkout.paystack.com")
set(MOXLIN_CHECKOUT_HOST_2 "standard.paystack.co")
set(MOXLIN_DEV_SERVER "http://localhost:1420/")
set(MOXLIN_ACCEPT_LOOPBACK_HTTP "false")
