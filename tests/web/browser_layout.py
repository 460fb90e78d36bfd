#!/usr/bin/env python3
"""The web view's layout in a real headless chromium, at the size of a phone (390 x 844) and of
a television (1920 x 1080), over a squad of 40 athletes who all jumped today; and a login over
IPv6. Run by the layout test with the servers already started.

  browser_layout.py URL IPV6_URL USER PASSWORD --athletes N [--screenshots DIR]

Exits 0 when everything holds; otherwise prints what did not and exits 1.
"""

import argparse
import sys
import time
import urllib.parse

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from web_browser import WAIT, chromium, path_of, report

PHONE = (390, 844)
TELEVISION = (1920, 1080)


def browser():
    return chromium(*TELEVISION)


def screen(driver, size):
    """The page's viewport exactly this size, a phone's with a phone's viewport rules."""
    width, height = size
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 1,
                            "mobile": width < 600})


def box(driver, element):
    return driver.execute_script(
        "const b = arguments[0].getBoundingClientRect();"
        "return {left: b.left, right: b.right, top: b.top, bottom: b.bottom, width: b.width,"
        " height: b.height};", element)


def page_width(driver):
    return driver.execute_script(
        "return [document.documentElement.scrollWidth, document.documentElement.clientWidth];")


def log_in(driver, wait, base, user, password):
    driver.get(base + "/login")
    driver.find_element(By.NAME, "user").send_keys(user)
    driver.find_element(By.NAME, "password").send_keys(password)
    driver.find_element(By.CSS_SELECTOR, "form.login button").click()
    wait.until(lambda d: path_of(d) != "/login")


def run(args):
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)
        return condition

    def shot(driver, name, size):
        if args.screenshots:
            time.sleep(0.3)  # for the picture only; nothing is checked on it
            driver.save_screenshot(f"{args.screenshots}/{name}-{size[0]}x{size[1]}.png")

    driver = browser()
    wait = WebDriverWait(driver, WAIT)
    try:
        base = args.url.rstrip("/")
        screen(driver, PHONE)
        # The page first asked for is where the login leads.
        driver.get(base + "/board?q=Athlete")
        wait.until(lambda d: "/login" in d.current_url)
        driver.find_element(By.NAME, "user").send_keys(args.user)
        driver.find_element(By.NAME, "password").send_keys(args.password)
        driver.find_element(By.CSS_SELECTOR, "form.login button").click()
        wait.until(lambda d: "/board" in d.current_url)
        check(urllib.parse.urlparse(driver.current_url).query == "q=Athlete",
              f"back to the page asked for after the login: {driver.current_url}")

        # Phone: the team's name, value and change in view without scrolling sideways.
        driver.get(base + "/?team=*")
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "table.team tbody tr"))
        row = driver.find_element(
            By.XPATH, "//table[contains(@class, 'team')]/tbody/tr[td[contains(@class, 'change')]]")
        for css in ["td.name", "td.value", "td.change"]:
            b = box(driver, row.find_element(By.CSS_SELECTOR, css))
            check(b["left"] >= 0 and b["right"] <= PHONE[0] and b["width"] > 0,
                  f"team page on a phone: {css} inside the screen's width {b}")
        scroll, client = page_width(driver)
        check(scroll <= client, f"team page on a phone scrolls sideways ({scroll} > {client})")
        shot(driver, "team", PHONE)

        # Phone: an athlete's trials with the date on one line and the rest behind a tap.
        driver.find_element(By.CSS_SELECTOR, "table.team tbody td.name a").click()
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "table.trials tbody tr"))
        date = driver.find_element(By.CSS_SELECTOR, "table.trials tbody td.date summary")
        line = driver.execute_script(
            "const s = getComputedStyle(arguments[0]); return parseFloat(s.lineHeight) ||"
            " 1.4 * parseFloat(s.fontSize);", date)
        b = box(driver, date)
        check(b["height"] < 1.5 * line, f"the trial's date is on one line ({b['height']} px)")
        table = box(driver, driver.find_element(By.CSS_SELECTOR, "table.trials"))
        check(table["right"] <= PHONE[0], f"the trials fit a phone's width ({table['right']} px)")
        scroll, client = page_width(driver)
        check(scroll <= client, f"athlete page on a phone scrolls sideways ({scroll} > {client})")
        shot(driver, "athlete", PHONE)
        date.click()
        more = driver.find_element(By.CSS_SELECTOR, "table.trials tbody td.date details dl")
        check(more.is_displayed() and any(c.isdigit() for c in more.text),
              f"a tap on the date shows the trial's other values: {more.text!r}")
        shot(driver, "athlete-open", PHONE)

        # Phone: the board as one card an athlete, nothing beyond the screen's width.
        driver.get(base + "/board")
        wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#board-table tbody tr")) > 0)
        scroll, client = page_width(driver)
        check(scroll <= client, f"board on a phone scrolls sideways ({scroll} > {client})")
        best = driver.find_element(By.CSS_SELECTOR, "#board-table .best")
        check(box(driver, best)["right"] <= PHONE[0], "the board's value is in view on a phone")
        shot(driver, "board", PHONE)

        # Television: every athlete is shown, all at once or on pages that turn by themselves,
        # every row shown whole, in type large enough to read across the room.
        screen(driver, TELEVISION)
        for path, name in [("/board", "board"), ("/board?tv=1", "board-tv")]:
            driver.get(base + path)
            wait.until(lambda d: "fitted" in d.find_element(By.ID, "board-pages")
                       .get_attribute("class"))
            seen = set()
            cut = []
            deadline = time.time() + WAIT
            while len(seen) < args.athletes and time.time() < deadline:
                rows = driver.execute_script(
                    "return Array.from(document.querySelectorAll('#board-pages tbody tr'))"
                    ".map(r => { const b = r.getBoundingClientRect();"
                    " return [r.querySelector('th').textContent, b.top, b.bottom, b.left,"
                    " b.right]; });")
                for athlete, top, bottom, left, right in rows:
                    if top < 0 or bottom > TELEVISION[1] or left < 0 or right > TELEVISION[0]:
                        cut.append(athlete)
                    else:
                        seen.add(athlete)
                if len(seen) < args.athletes:
                    time.sleep(0.5)
            check(len(seen) >= args.athletes,
                  f"{path}: {len(seen)} of {args.athletes} athletes shown on a television")
            check(not cut, f"{path}: rows cut off at the screen's edge: {cut[:5]}")
            sizes = driver.execute_script(
                "const px = s => parseFloat(getComputedStyle(document.querySelector(s)).fontSize);"
                "return [px('#board-pages tbody th'), px('#board-pages .best')];")
            # About 2 % and 3 % of the screen's height: letters of 2 and 3 cm on a 55" screen.
            check(sizes[0] >= 22 and sizes[1] >= 30,
                  f"{path}: type too small to read from 5 m {sizes}")
            shot(driver, name, TELEVISION)

        # A board left on overnight takes the day the server says it is now.
        driver.get(base + "/board")
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#board-pages tbody tr"))
        driver.execute_script("document.getElementById('board').dataset.day = '2000-01-01';"
                              "document.getElementById('board-day').textContent = '2000-01-01';")
        wait.until(lambda d: d.find_element(By.ID, "board-day").text != "2000-01-01")
        today = driver.execute_script(
            "return fetch('/api/board').then(r => r.json()).then(b => b.date);")
        check(driver.find_element(By.ID, "board-day").text == today,
              "a live board shows the server's day")
    finally:
        driver.quit()

    # IPv6: the browser's login is taken as one from the server's own page.
    driver = browser()
    wait = WebDriverWait(driver, WAIT)
    try:
        base6 = args.ipv6_url.rstrip("/")
        log_in(driver, wait, base6, args.user, args.password)
        check(driver.find_elements(By.CSS_SELECTOR, "table.team"),
              f"the login over IPv6 leads to the team page ({driver.current_url})")
    finally:
        driver.quit()
    return report(failures)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("url")
    parser.add_argument("ipv6_url")
    parser.add_argument("user")
    parser.add_argument("password")
    parser.add_argument("--athletes", type=int, required=True)
    parser.add_argument("--screenshots")
    sys.exit(run(parser.parse_args()))


if __name__ == "__main__":
    main()
