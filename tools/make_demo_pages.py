#!/usr/bin/env python3
"""Writes the sandbox's demo web pages (sandbox/demo/files) that the demo content and configuration name: each
brand's questions and answers, app, forgotten-password and coverage pages and its three news articles, and the
framework's help, promotion, coverage and roaming pages; with the pictures they show that no other generator
draws (coverage maps, the app, the network and roaming pictures). The pages are plain HTML with their own small
style sheet; the sandbox serves them and moves "http://127.0.0.1:8642" to its own address.

    tools/make_demo_pages.py [SOURCE_TREE]
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_tour_images import (DARK_PURPLE, GREEN, GREY, LIGHT_PURPLE, ORANGE, PURPLE, TURQUOISE, WHITE,  # noqa: E402
                              disc, layers, line, mix, png, polygon, rect, ring, vertical_gradient)

STYLE = """body { font-family: Helvetica, Arial, sans-serif; margin: 0; padding: 16px; color: #2b2b2b; background: #ffffff;
       font-size: 15px; line-height: 1.4; }
h1 { color: #4d1570; font-size: 22px; line-height: 1.2; margin: 0 0 12px 0; }
h2 { color: #4d1570; font-size: 17px; margin: 20px 0 6px 0; }
p { margin: 0 0 10px 0; }
ul, ol { margin: 0 0 12px 0; padding-left: 22px; }
li { margin: 0 0 4px 0; }
img { width: 100%; margin: 0 0 12px 0; }
.lead { font-size: 16px; color: #444444; }
.note { font-size: 13px; color: #666666; border-top: 1px solid #dddddd; padding-top: 8px; margin-top: 16px; }
a { color: #0b57d0; }"""


def page(title, body):
    return ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\">"
            "<title>%s</title>\n<style>\n%s\n</style></head>\n<body>\n<h1>%s</h1>\n%s\n</body></html>\n"
            % (title, STYLE, title, body.strip()))


def save(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


# ---- The brands' pages

def faq(brand):
    return page("Questions and answers", """
<p class="lead">The questions {b} customers ask us most, with short answers. Can't find yours? Call customer service
or write to us from the support page in the app.</p>
<h2>How do I top up?</h2>
<p>Open the overview, swipe to the number you want to top up and tap <b>Buy data</b>. Choose mobile or roaming data
and pick a package; it is added within a minute and shown on the overview.</p>
<h2>Where are my invoices?</h2>
<p>Tap <b>Invoices</b> on the overview. You see your latest invoices as a graph; tap one for its details.</p>
<h2>What does the app show?</h2>
<ul>
<li>Data, minutes and messages left this month</li>
<li>Your balance and extra costs</li>
<li>Services you can turn on and off</li>
<li>News and offers from {b}</li>
</ul>
<h2>Is my data counted abroad?</h2>
<p>Yes. Data used abroad is counted separately and shown as roaming on the overview. Within the EU you use your
package as at home.</p>
<p class="note">Updated 1 June 2026. Prices include VAT.</p>
""".format(b=brand))


def app_page(brand):
    return page("Get the %s app" % brand, """
<img src="images/app.png" alt="The {b} app">
<p class="lead">A new version of the {b} app is ready. Update it from your app store to get the new features.</p>
<h2>What is new</h2>
<ol>
<li>Invoices as a graph of the last months</li>
<li>Top-ups in two taps from the overview</li>
<li>A speed test that remembers your last measurements</li>
<li>News and offers in the side menu</li>
</ol>
<p>The update is free and keeps your log-in, so you can carry on where you left off.</p>
""".format(b=brand))


def password(brand):
    return page("Forgotten password", """
<p class="lead">You can get a new {b} password in a few minutes.</p>
<ol>
<li>Send an SMS with the word <b>PASSWORD</b> to 1234 from your {b} number.</li>
<li>We answer with a new password within a few minutes.</li>
<li>Log in with your number and the new password.</li>
<li>Change the password under <b>Settings</b> if you like.</li>
</ol>
<h2>No SMS?</h2>
<p>Check that your number is active and has signal. Business customers ask the company's administrator, who can
reset passwords for every number on the account.</p>
<p class="note">We never ask for your password by phone or e-mail.</p>
""".format(b=brand))


def coverage(brand):
    return page("Coverage map", """
<img src="images/coverage.png" alt="Coverage map">
<p class="lead">The map shows where {b} covers the country with 4G and 5G.</p>
<ul>
<li><b>Dark purple</b>: outdoor and indoor coverage</li>
<li><b>Light purple</b>: outdoor coverage</li>
<li><b>Grey</b>: no coverage yet</li>
</ul>
<h2>Coverage indoors</h2>
<p>Thick walls and energy windows weaken the signal. Wi-Fi calling keeps you reachable where the signal is weak:
turn it on in your phone's settings.</p>
<p class="note">The map is updated every week as new masts are built.</p>
""".format(b=brand))


def welcome(brand):
    return page("Welcome to %s" % brand, """
<img src="../images/welcome.png" alt="Welcome">
<p class="lead">Follow your data, calls and invoices in one place.</p>
<p>Swipe between your numbers on the overview, and open the side menu at the top left for news, the coverage map
and help. Everything you see is updated each time you open the app.</p>
<h2>Get started</h2>
<ul>
<li>See what is left of your package on the overview</li>
<li>Top up data in two taps</li>
<li>Turn services such as roaming on and off</li>
</ul>
<p>Questions? Find answers under <b>Questions and answers</b> in the news list.</p>
""")


def roaming(brand):
    return page("Summer roaming at home prices", """
<img src="../images/roaming.png" alt="Roaming">
<p class="lead">Use your data abroad at home prices all summer, from 1 June to 31 August.</p>
<p>Your package works in every country below as it does at home. You do not need to turn anything on: the summer
price applies as soon as you arrive.</p>
<h2>Countries included</h2>
<ul>
<li>All EU countries, Norway, Iceland and Liechtenstein</li>
<li>Switzerland and the United Kingdom</li>
<li>Turkey and the United States (up to 10 GB)</li>
</ul>
<p class="note">Calls to numbers abroad are charged as usual.</p>
""")


def network(brand):
    return page("Faster network in the city centre", """
<img src="../images/network.png" alt="New masts">
<p class="lead">We have upgraded the masts in the city centre.</p>
<p>{b} customers in the centre now get 5G on every street, with speeds up to three times higher than before and
better coverage indoors in shops and offices.</p>
<h2>What you get</h2>
<ul>
<li>5G where your phone supports it</li>
<li>Stronger signal in basements and car parks</li>
<li>Fewer dropped calls at busy times</li>
</ul>
<p>Run the speed test from the side menu to see what your phone gets where you are.</p>
""".format(b=brand))


# ---- The framework's pages

def help_page():
    return page("Help pages", """
<p class="lead">Answers to the questions we hear most.</p>
<h2>The app</h2>
<ul>
<li>Log in with your mobile number and password</li>
<li>Open the side menu at the top left</li>
<li>Pull a list down to update it</li>
</ul>
<h2>Reporting a network problem</h2>
<p>Choose <b>Report a network problem</b> in the side menu, tell us what happened and where, and send the report.
Our network team reads every report and uses it to plan new masts.</p>
<h2>The speed test</h2>
<p>The speed test measures download, upload and response time over your mobile connection. It uses about 20 MB of
data.</p>
""")


def promo_page():
    return page("The home network app", """
<img src="images/banner.png" alt="The home network app">
<p class="lead">Set up and watch your home network from your phone.</p>
<ul>
<li>See every device on your network</li>
<li>Pause the internet for the children's devices at bedtime</li>
<li>Share the guest network with a code</li>
<li>Get a message when the connection drops</li>
</ul>
<p>The app is free for broadband customers. Download it from your app store and log in with your usual account.</p>
""")


def framework_coverage():
    return page("Coverage map", """
<img src="images/coverage.png" alt="Coverage map">
<p class="lead">Outdoor coverage in purple, indoor coverage in light purple.</p>
<p>Zoom in on the map in the full version on our website. Where coverage is planned, the map shows the month the new
mast is expected.</p>
<ul>
<li>4G covers 99% of the population</li>
<li>5G covers the larger towns</li>
</ul>
""")


def framework_roaming():
    return page("Summer roaming at home prices", """
<img src="../images/roaming.png" alt="Roaming">
<p class="lead">Use your data abroad at home prices all summer.</p>
<p>From 1 June to 31 August your package works abroad as it does at home in the EU and the countries around it.</p>
<ul>
<li>No need to turn anything on</li>
<li>Calls and messages home at home prices</li>
</ul>
""")


# ---- Pictures

def coverage_map(width, height):
    """A country's outline with coverage areas in two purples and a grey patch without."""
    w, h = width, height
    land = [(w * 0.18, h * 0.12), (w * 0.55, h * 0.05), (w * 0.82, h * 0.2), (w * 0.9, h * 0.55), (w * 0.7, h * 0.92),
            (w * 0.35, h * 0.88), (w * 0.1, h * 0.6)]
    sea = vertical_gradient((210, 230, 245, 255), (185, 210, 235, 255), h)
    shapes = [polygon(land, (235, 235, 228, 255)),
              disc(w * 0.45, h * 0.45, h * 0.34, LIGHT_PURPLE), disc(w * 0.66, h * 0.62, h * 0.22, LIGHT_PURPLE),
              disc(w * 0.42, h * 0.42, h * 0.18, PURPLE), disc(w * 0.68, h * 0.6, h * 0.1, PURPLE),
              disc(w * 0.25, h * 0.7, h * 0.08, GREY)]

    def inside_land(shape):
        outline = polygon(land, WHITE)
        return lambda x, y: shape(x, y) if outline(x, y) is not None else None
    return layers(sea, shapes[0], *[inside_land(s) for s in shapes[1:]])


def app_picture(width, height):
    """A phone with the overview's rings on a purple ground."""
    w, h = width, height
    ground = vertical_gradient(PURPLE, DARK_PURPLE, h)
    pw, ph = h * 0.5, h * 0.86
    x0, y0 = w / 2 - pw / 2, h * 0.07
    return layers(ground,
                  rect(x0, y0, x0 + pw, y0 + ph, (30, 30, 30, 255)),
                  rect(x0 + 8, y0 + 20, x0 + pw - 8, y0 + ph - 20, WHITE),
                  ring(w / 2, y0 + ph * 0.35, pw * 0.28, 9, TURQUOISE),
                  rect(x0 + 20, y0 + ph * 0.62, x0 + pw - 20, y0 + ph * 0.62 + 10, LIGHT_PURPLE),
                  rect(x0 + 20, y0 + ph * 0.72, x0 + pw - 40, y0 + ph * 0.72 + 10, LIGHT_PURPLE),
                  disc(w * 0.2, h * 0.3, h * 0.06, TURQUOISE), disc(w * 0.82, h * 0.7, h * 0.08, GREEN))


def network_picture(width, height):
    """A mast sending waves over the city's roofs."""
    w, h = width, height
    sky = vertical_gradient((120, 180, 230, 255), (220, 235, 250, 255), h)
    cx, top = w / 2, h * 0.18
    shapes = [rect(w * i / 8, h * (0.62 + 0.08 * ((i * 37) % 3)), w * (i + 1) / 8 - 6, h, mix(GREY, DARK_PURPLE, 0.3))
              for i in range(8)]
    shapes += [line(cx, top, cx - h * 0.18, h * 0.95, 8, DARK_PURPLE), line(cx, top, cx + h * 0.18, h * 0.95, 8, DARK_PURPLE),
               line(cx - h * 0.09, h * 0.55, cx + h * 0.09, h * 0.55, 6, DARK_PURPLE), disc(cx, top, 12, ORANGE)]
    for r in (45, 80, 115):
        arc = ring(cx, top, r, 7, WHITE)
        shapes.append(lambda x, y, arc=arc: arc(x, y) if abs(x - cx) > (y - top) * 0.2 + 20 and y < top + r * 0.5 else None)
    return layers(sky, *shapes)


def roaming_picture(width, height):
    """A globe with a plane's path across it, in the summer's orange."""
    w, h = width, height
    ground = vertical_gradient(ORANGE, mix(ORANGE, (255, 200, 120, 255), 0.6), h)
    cx, cy, r = w / 2, h / 2, h * 0.36
    shapes = [disc(cx, cy, r, (40, 120, 190, 255)),
              polygon([(cx - r * 0.5, cy - r * 0.6), (cx - r * 0.1, cy - r * 0.7), (cx + r * 0.1, cy - r * 0.2),
                       (cx - r * 0.3, cy + r * 0.1)], GREEN),
              polygon([(cx + r * 0.2, cy + r * 0.1), (cx + r * 0.7, cy - r * 0.1), (cx + r * 0.6, cy + r * 0.6),
                       (cx + r * 0.2, cy + r * 0.5)], GREEN),
              ring(cx, cy, r * 1.35, 5, WHITE),
              disc(cx + r * 1.35 * math.cos(-0.6), cy + r * 1.35 * math.sin(-0.6), 14, WHITE)]
    return layers(ground, *shapes)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    files = os.path.join(root, "sandbox", "demo", "files")
    brands_dir = os.path.join(files, "brands")
    names = {"Varko_DK": "Varko DK"}
    for folder in sorted(os.listdir(brands_dir)):
        base = os.path.join(brands_dir, folder)
        if not os.path.isdir(base):
            continue
        brand = names.get(folder, folder)
        save(os.path.join(base, "faq.html"), faq(brand))
        save(os.path.join(base, "app.html"), app_page(brand))
        save(os.path.join(base, "password.html"), password(brand))
        save(os.path.join(base, "coverage.html"), coverage(brand))
        save(os.path.join(base, "news", "welcome.html"), welcome(brand))
        save(os.path.join(base, "news", "roaming.html"), roaming(brand))
        save(os.path.join(base, "news", "network.html"), network(brand))
    quarvo = os.path.join(files, "quarvo")
    save(os.path.join(quarvo, "help.html"), help_page())
    save(os.path.join(quarvo, "promo.html"), promo_page())
    save(os.path.join(quarvo, "coverage.html"), framework_coverage())
    save(os.path.join(quarvo, "news", "roaming.html"), framework_roaming())

    # The pictures: drawn once, written where each page looks for them.
    pictures = {"coverage.png": png(600, 400, coverage_map(600, 400)), "app.png": png(600, 300, app_picture(600, 300)),
                "network.png": png(600, 300, network_picture(600, 300)),
                "roaming.png": png(600, 300, roaming_picture(600, 300))}
    targets = [(os.path.join(brands_dir, folder, "images"), name) for folder in sorted(os.listdir(brands_dir))
               if os.path.isdir(os.path.join(brands_dir, folder)) for name in pictures]
    targets.append((os.path.join(quarvo, "images"), "coverage.png"))
    for folder, name in targets:
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(pictures[name])


if __name__ == "__main__":
    main()
