#!/usr/bin/python3
"""Opens the turn-based monitor in headless Chromium and watches it follow
the lobby watcher bot: the page first shows its first step, then, after the
lobby's next change, its second, each validation marked as passed.
Usage: tbs_monitor_browser.py URL SCREENSHOT.
"""
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

URL, SCREENSHOT = sys.argv[1], sys.argv[2]


def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


options = Options()
options.binary_location = "/usr/bin/chromium"
profile = tempfile.mkdtemp()
# No outside network here: nothing in the background may try to reach it.
for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--disable-default-apps", "--no-first-run",
            "--disable-extensions", "--window-size=1000,800", "--user-data-dir=" + profile):
    options.add_argument(arg)
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
try:
    driver.set_page_load_timeout(20)
    driver.get(URL)

    def status():
        return driver.find_element(By.ID, "status").text

    def wait_for(text, within):
        deadline = time.monotonic() + within
        while time.monotonic() < deadline:
            if text in status():
                return
            time.sleep(0.2)
        fail("the page never showed %r; it shows %r" % (text, status()))

    wait_for("1 steps", 10)
    first = status()
    wait_for("2 steps", 20)
    if status() == first:
        fail("the status did not change")
    steps = driver.find_elements(By.CSS_SELECTOR, ".step")
    if len(steps) != 2:
        fail("%d steps shown" % len(steps))
    passed = [e.text for e in driver.find_elements(By.CSS_SELECTOR, ".ok")]
    if "passed: message.status_id = 1" not in passed or driver.find_elements(By.CSS_SELECTOR, ".failed"):
        fail("the validations shown: %s" % passed)
    driver.save_screenshot(SCREENSHOT)
    print("monitor page: %s, then %s" % (first, status()))
finally:
    driver.quit()
