"""What the web view's browser checks share: a headless chromium as the tests drive it, and the
report of what did not hold."""

import urllib.parse

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

WAIT = 60  # seconds: generous, the checks never depend on being fast


def chromium(width, height):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 "--no-first-run", "--disable-extensions", "--disable-background-networking",
                 "--disable-sync", "--disable-default-apps", "--disable-component-update",
                 "--no-proxy-server", "--hide-scrollbars", f"--window-size={width},{height}"]:
        options.add_argument(flag)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def path_of(driver):
    return urllib.parse.urlparse(driver.current_url).path


def report(failures):
    """Prints what did not hold; the exit status of the check."""
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0
