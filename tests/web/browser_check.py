#!/usr/bin/env python3
"""The web view in a real headless chromium, as a coach uses it: log in, the team page, an
athlete with the trend's SVG and its points, the day's board updating by itself after another
process adds a trial, log out. Run by the browser test with a server already started.

  browser_check.py URL USER PASSWORD --hostile NAME --add-trial COMMAND [--screenshots DIR]

Exits 0 when everything holds; otherwise prints what did not and exits 1.
"""

import argparse
import re
import subprocess
import sys
import time

from selenium.common.exceptions import NoAlertPresentException, TimeoutException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from web_browser import WAIT, chromium, path_of, report



def no_alert(driver):
    try:
        driver.switch_to.alert
        return False
    except NoAlertPresentException:
        return True


def board_trials(driver):
    text = driver.find_element(By.ID, "board-status").text
    match = re.match(r"(\d+) trials?\b", text)
    return int(match.group(1)) if match else -1


def screenshot(driver, folder, name, width, height):
    if not folder:
        return
    driver.set_window_size(width, height)
    time.sleep(0.5)  # let the layout settle for the picture; nothing is checked on it
    driver.save_screenshot(f"{folder}/{name}-{width}x{height}.png")


def run(args):
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)
        return condition

    driver = chromium(390, 844)
    wait = WebDriverWait(driver, WAIT)
    try:
        base = args.url.rstrip("/")
        driver.get(base + "/")
        wait.until(lambda d: d.current_url.endswith("/login"))
        check(driver.current_url.endswith("/login"), "without a session / leads to the login page")
        screenshot(driver, args.screenshots, "login", 390, 844)

        driver.find_element(By.NAME, "user").send_keys(args.user)
        driver.find_element(By.NAME, "password").send_keys(args.password)
        driver.find_element(By.CSS_SELECTOR, "form.login button").click()
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "table.team"))
        rows = driver.find_elements(By.CSS_SELECTOR, "table.team tbody tr")
        check(len(rows) >= 2, f"the team page lists the athletes ({len(rows)} rows)")
        names = [a.text for a in driver.find_elements(By.CSS_SELECTOR, "table.team tbody a")]
        check(args.hostile in names, f"the script-like name shows as text: {names}")
        check(no_alert(driver), "no script from the database ran")
        check(driver.execute_script("return document.documentElement.classList.contains('js')"),
              "the page's own script file ran under the content security policy")
        for width, height in [(390, 844), (1920, 1080)]:
            screenshot(driver, args.screenshots, "team", width, height)

        # An athlete: the trend as SVG with its points.
        link = driver.find_element(By.LINK_TEXT, args.hostile)
        link.click()
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "figure.trend svg"))
        check(driver.find_element(By.TAG_NAME, "h1").text == args.hostile, "the athlete's heading")
        points = driver.execute_script(
            "const r = document.querySelectorAll('figure.trend svg rect');"
            "return Array.from(r).filter(e => { const b = e.getBBox();"
            " return b.width > 4 && b.width < 14 && Math.abs(b.width - b.height) < 0.5; }).length;")
        check(points >= args.points, f"the trend shows its {args.points} points (found {points})")
        # The picture drawn for this window's width is the one shown.
        box = driver.execute_script(
            "let w = 0, h = 0; for (const s of document.querySelectorAll('figure.trend svg')) {"
            " const b = s.getBoundingClientRect(); if (b.width > w) { w = b.width; h = b.height; } }"
            "return [w, h];")
        check(box[0] > 300 and box[1] > 150, f"the trend is shown at a visible size {box}")
        check(no_alert(driver), "no script from the database ran on the athlete page")
        for width, height in [(390, 844), (1920, 1080)]:
            screenshot(driver, args.screenshots, "athlete", width, height)

        # The day's board updates by itself when another process adds a trial.
        driver.set_window_size(1920, 1080)
        driver.get(base + "/board")
        wait.until(lambda d: board_trials(d) >= 0)
        before = board_trials(driver)
        screenshot(driver, args.screenshots, "board-before", 1920, 1080)
        added = subprocess.run(args.add_trial, shell=True, capture_output=True, text=True)
        check(added.returncode == 0, f"the trial was added: {added.stdout} {added.stderr}")
        try:
            wait.until(lambda d: board_trials(d) > before)
        except TimeoutException:
            pass
        after = board_trials(driver)
        check(after == before + 1, f"the board counted the new trial by itself ({before} -> {after})")
        cells = driver.find_elements(By.CSS_SELECTOR, "#board-table td .best")
        check(len(cells) >= 1, "the board shows a best value")
        for width, height in [(390, 844), (1920, 1080)]:
            screenshot(driver, args.screenshots, "board", width, height)

        # Log out: back at the login page, and the pages want a login again.
        driver.find_element(By.CSS_SELECTOR, "form.logout button").click()
        wait.until(lambda d: d.current_url.endswith("/login"))
        driver.get(base + "/board")
        wait.until(lambda d: "/login" in d.current_url)
        check(path_of(driver) == "/login", "after logging out the board wants a login")
    finally:
        driver.quit()
    return report(failures)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("url")
    parser.add_argument("user")
    parser.add_argument("password")
    parser.add_argument("--hostile", required=True)
    parser.add_argument("--points", type=int, default=3)
    parser.add_argument("--add-trial", required=True)
    parser.add_argument("--screenshots")
    sys.exit(run(parser.parse_args()))


if __name__ == "__main__":
    main()
