#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
# SPDX-FileCopyrightText: 2026 librecordedtour developers

"""The operator's whole road through the web page, in a headless Chromium
driven by Selenium (Debian's chromium, chromium-driver, python3-selenium;
nothing is downloaded).

    browser.py <page URL> <screenshot dir> <recording dir>

Creates a tour named Harbour <&"'> and sees the name as text; records it
while the simulated head is moved with the page's joystick, and sees the
status go recording -> stopped and the recording stored; refuses a second
recording while one runs; renames a tour from the keyboard; plays the tour
and sees the head's positions replayed in order, then stops it; deletes it.
Each step saves a screenshot (NN-step.png) and checks that the text it is
about is on the page and drawn in the picture. Exit status 0, or 1 with the
failed check."""
import os
import struct
import sys
import tempfile
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

URL, SHOTS, RECORDINGS = sys.argv[1], sys.argv[2], sys.argv[3]
NAME = "Harbour <&\"'>"
WAIT = 15  # seconds for anything the page shows


class Failure(Exception):
    pass


def wait_for(what, test, timeout=WAIT):
    """Polls test() until it gives a true value, which it returns."""
    end = time.monotonic() + timeout
    while True:
        value = test()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.05)


# ---- screenshots ----------------------------------------------------------

def png_pixels(data):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("not a PNG")
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    if depth != 8 or colour not in (2, 6) or interlace:
        raise Failure(f"unexpected PNG format {depth}/{colour}/{interlace}")
    bpp = 4 if colour == 6 else 3
    raw, stride, rows, prev = zlib.decompress(idat), width * bpp, [], bytearray(width * bpp)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        prev = line
    return width, height, rows


def shot(driver, number, step, element, expected):
    """Saves the viewport as NN-step.png and checks that element shows the
    expected text, both in the page and in the picture: its box there holds
    ink, dark pixels on light ones, not a blank or a single colour."""
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", element)
    wait_for(f"{step}: '{expected}' shown", lambda: expected in element.text)
    path = os.path.join(SHOTS, f"{number:02d}-{step}.png")
    data = driver.get_screenshot_as_png()
    with open(path, "wb") as f:
        f.write(data)
    width, height, rows = png_pixels(data)
    box = driver.execute_script(
        "const r = arguments[0].getBoundingClientRect();"
        "return [r.left, r.top, r.right, r.bottom].map(v => Math.round(v * devicePixelRatio));",
        element)
    left, top = max(box[0], 0), max(box[1], 0)
    right, bottom = min(box[2], width), min(box[3], height)
    pixels = [rows[y][x] for y in range(top, bottom) for x in range(left, right)]
    dark = sum(1 for p in pixels if sum(p) < 3 * 110)
    light = sum(1 for p in pixels if sum(p) > 3 * 170)
    whole = {rows[y][x] for y in range(0, height, 7) for x in range(0, width, 7)}
    if not pixels or dark < 10 or light < 10 or len(whole) < 8:
        raise Failure(f"{path}: '{expected}' is not drawn ({dark} dark and {light} light "
                      f"pixels in its box, {len(whole)} colours in the picture)")
    print(f"ok: {path} shows '{expected}'")


# ---- the page -------------------------------------------------------------

def row_of(driver, name):
    """The table row of the tour named name, or None."""
    return driver.execute_script(
        "return Array.from(document.querySelectorAll('#tours tbody tr'))"
        ".find(r => r.querySelector('td.name').textContent === arguments[0]) || null", name)


def status_of(row):
    return row.find_element(By.CSS_SELECTOR, ".status").get_attribute("textContent")


def button(row, text):
    return next(b for b in row.find_elements(By.TAG_NAME, "button") if b.text == text)


def trail(driver):
    # In one call: the page replaces the items as positions come.
    return driver.execute_script(
        "return Array.from(document.querySelectorAll('#trail li'), li => li.textContent)")


def recording(number):
    with open(os.path.join(RECORDINGS, f"rectour{number}"), "rb") as f:
        data = f.read()
    if len(data) % 16:
        raise Failure(f"rectour{number}: {len(data)} bytes, not whole positions")
    return [struct.unpack_from("=4i", data, i) for i in range(0, len(data), 16)]


def distinct(items):
    out = []
    for item in items:
        if not out or out[-1] != item:
            out.append(item)
    return out


def road(driver):
    driver.get(URL)
    shot(driver, 1, "empty", wait_for("the empty list", lambda: driver.find_element(By.ID, "no-tours")),
         "No tours yet")
    joystick = driver.find_element(By.ID, "joystick")
    wait_for("the joystick", joystick.is_displayed)

    # Two tours, made from the keyboard: the name typed, Enter.
    for name in (NAME, "Pier"):
        field = driver.find_element(By.ID, "new-name")
        field.send_keys(name, Keys.ENTER)
        wait_for(f"tour {name}", lambda: row_of(driver, name))
    harbour = row_of(driver, NAME)
    cell = harbour.find_element(By.CSS_SELECTOR, "td.name")
    if cell.find_elements(By.XPATH, "./*") or cell.get_attribute("innerHTML") != "Harbour &lt;&amp;\"'&gt;":
        raise Failure(f"the name is not shown as text: {cell.get_attribute('innerHTML')!r}")
    shot(driver, 2, "created", cell, NAME)

    # Recording: the head is moved with the joystick, a step every 0.6 s.
    button(joystick, "Home").click()
    wait_for("the head at home", lambda: driver.find_element(By.ID, "pos-pan").text == "0")
    statuses = [status_of(harbour)]
    button(harbour, "Record").click()
    wait_for("recording", lambda: status_of(harbour) == "recording")
    statuses.append("recording")
    moves = ["Pan right", "Tilt up", "Pan right", "Zoom in"]
    for move in moves:
        time.sleep(0.6)
        button(joystick, move).click()
    time.sleep(0.6)
    wait_for("the moves in the trail", lambda: len(distinct(trail(driver))) >= len(moves) + 1)
    shot(driver, 3, "recording", driver.find_element(By.ID, "trail"), "pan 1000, tilt 300, zoom 1500")

    # A second recording while one runs is refused, and the page says why.
    pier = row_of(driver, "Pier")
    button(pier, "Record").click()
    error = driver.find_element(By.ID, "error")
    wait_for("the refusal", error.is_displayed)
    shot(driver, 4, "refused", error, "Another tour is being recorded.")
    if status_of(pier) != "stopped":
        raise Failure(f"the refused tour shows {status_of(pier)}")

    button(harbour, "Stop recording").click()
    wait_for("stopped", lambda: status_of(harbour) == "stopped")
    statuses.append("stopped")
    if statuses != ["stopped", "recording", "stopped"]:
        raise Failure(f"statuses {statuses}")
    recorded = distinct([row[:3] for row in recording(0)])
    want = [(0, 0, 1000), (500, 0, 1000), (500, 300, 1000), (1000, 300, 1000), (1000, 300, 1500)]
    if recorded != want:
        raise Failure(f"the stored recording holds {recorded}, not {want}")
    print(f"ok: the stored recording holds the head's {len(want)} positions in order")
    shot(driver, 5, "stored", driver.find_element(By.ID, "message"), "is stored")

    # Renaming from the keyboard alone: Rename, the field, Enter.
    button(pier, "Rename").send_keys(Keys.ENTER)
    field = wait_for("the rename field", lambda: pier.find_elements(By.CSS_SELECTOR, "form.rename input"))[0]
    if driver.switch_to.active_element != field:
        raise Failure("the rename field does not have the focus")
    field.send_keys(Keys.CONTROL, "a")
    field.send_keys("Quay 2", Keys.ENTER)
    wait_for("the new name", lambda: row_of(driver, "Quay 2"))
    shot(driver, 6, "renamed", row_of(driver, "Quay 2").find_element(By.CSS_SELECTOR, "td.name"), "Quay 2")

    # Playback: the daemon drives the head through the recording, and the
    # page shows its positions in the recording's order.
    button(joystick, "Home").click()
    button(harbour, "Play").click()
    wait_for("playing", lambda: status_of(harbour) == "playing")
    seen = wait_for("the whole recording replayed",
                    lambda: (lambda t: t if t[-1:] == ["pan 1000, tilt 300, zoom 1500"] else None)(
                        distinct(trail(driver))))
    expected = [f"pan {p}, tilt {t}, zoom {z}" for p, t, z in want]
    if [s for s in seen if s in expected] != [e for e in expected if e in seen] or len(seen) < 3:
        raise Failure(f"positions seen in playback {seen}, recorded {expected}")
    print(f"ok: {len(seen)} of the recording's positions seen in its order while playing")
    shot(driver, 7, "playing", harbour, "playing")
    button(harbour, "Stop").click()
    wait_for("stopped after playing", lambda: status_of(harbour) == "stopped")
    shot(driver, 8, "stopped", harbour, "stopped")

    # Deleting, with the question in the row.
    button(harbour, "Delete").click()
    button(harbour, "Yes, delete").click()
    wait_for("the tour gone", lambda: row_of(driver, NAME) is None)
    if os.path.exists(os.path.join(RECORDINGS, "rectour0")):
        raise Failure("the deleted tour's recording is still stored")
    names = [c.get_attribute("textContent") for c in driver.find_elements(By.CSS_SELECTOR, "td.name")]
    if names != ["Quay 2"]:
        raise Failure(f"the list after the delete: {names}")
    shot(driver, 9, "deleted", driver.find_element(By.ID, "tours"), "Quay 2")

    # A phone's width: the tours as blocks, nothing wider than the screen.
    driver.set_window_size(390, 844)
    wait_for("the narrow layout", lambda: driver.execute_script(
        "return document.documentElement.scrollWidth <= window.innerWidth"))
    if driver.execute_script("return getComputedStyle(document.querySelector('td.camera')).display") != "block":
        raise Failure("at a phone's width the tours are still a table")
    shot(driver, 10, "phone", driver.find_element(By.ID, "tours"), "Quay 2")


def main():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    profile = tempfile.mkdtemp(prefix="chromium-profile-")
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--disable-dev-shm-usage", "--window-size=1000,900",
                 f"--user-data-dir={profile}"):
        options.add_argument(flag)
    if os.geteuid() == 0:  # Chromium's sandbox refuses to run as root
        options.add_argument("--no-sandbox")
    start = time.monotonic()
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        road(driver)
    except Failure as failure:
        driver.save_screenshot(os.path.join(SHOTS, "failed.png"))
        print(f"FAIL: {failure}")
        return 1
    finally:
        driver.quit()
    print(f"all checks passed in {time.monotonic() - start:.1f} s")
    return 0


sys.exit(main())
