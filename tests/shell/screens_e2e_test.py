#!/usr/bin/env python3
"""Every screen of the real desktop program, walked through WebKitWebDriver.

The program (a test build) runs under Xvfb with a private session bus, fresh
user folders, the fake Windows tools, the registry stand-in and the stand-ins
of screens_world.py: the vendor's subscription, account service and update
host, an echo of an address for the IP checks, and the stand-in core with
connections and log lines. Outside texts hold markup.

The walk, in one program run:
  Home         the hosts and the account card; latency badges for every host
               on a loopback listener, a dash for the one nobody listens to;
  Settings     kill switch, split tunnelling (whitelist, an app from the
               running programs, a direct domain) saved at once;
  Home         connect: the written configuration carries the split
               tunnelling, and the fake netsh log the kill switch;
  Diagnostics  the controller's connections, the core's log, the IP check,
               the report exported to the file dialog's answer, an update
               check that offers the loopback host's newer signed package;
  Account      Telegram sign-in against the account service, to the profile;
  Settings     language and theme switched live;
and on each screen, in both themes: axe-core finds nothing serious or
critical, Tab reaches the controls in document order, and no outside markup
became an element.

Prints "N passed, N failed" and exits non-zero on any failure.
"""

import os
import sys
import tempfile
import time

# The helpers sit beside this script in the source tree: leave no caches there.
sys.dont_write_bytecode = True
from e2e_test import HOSTS, LINK, POWER, STATUS, USER_PROXY, processes_of, wait_for  # noqa: E402
from e2e_webdriver import WebDriverError  # noqa: E402
import page_checks  # noqa: E402
from screens_world import (BOT_LINK, CORE_PORTS, EXTERNAL_IP, HOSTILE, RUNNING_PROGRAMS,  # noqa: E402
                           TG_SHORT_UUID, TG_TOKEN, UPDATE_VERSION, Desk, World, ports_free)
from window_test import Checks, driven_program_arguments  # noqa: E402

SCREENS = ("home", "account", "diagnostics", "settings")
# What each screen shows of the outside texts once the walk has loaded them.
HOSTILE_ON = {
    "home": ("host-name", "host-description", "profile-title", "announcement"),
    "account": ("tg-name", "profile-title", "announcement"),
    "diagnostics": ("connection-host", "connection-process", "log-line", "update-notes"),
    "settings": (),
}
DIRECT_DOMAIN = "intranet.example.test"
# One of the fake tasklist's programs.
RUNNING_APP = "telegram.exe"
# The colour under the middle of the window: the first element from there up
# that paints a background.
PAINTED_BACKGROUND = """
for (let e = document.elementFromPoint(240, 290); e; e = e.parentElement) {
  const colour = getComputedStyle(e).backgroundColor;
  if (colour && colour !== 'transparent' && colour !== 'rgba(0, 0, 0, 0)') return colour;
}
return getComputedStyle(document.documentElement).backgroundColor;
"""
START_SETTINGS = {"language": "en", "theme": "dark", "mode": "proxy", "subscriptionUrl": LINK,
                  "killSwitch": False, "dnsLeakProtection": False, "autostart": False}


class Walk:
    def __init__(self, run, world, checks):
        self.run = run
        self.driver = run.driver
        self.world = world
        self.checks = checks
        self.axe_results = {}

    # -- page helpers ---------------------------------------------------

    def field(self, name):
        return f'[data-field="{name}"]'

    def choose(self, name, value):
        """Picks `value` in the select of settings field `name`, as a click
        on its option does."""
        self.run.click(f'select{self.field(name)} option[value="{value}"]')
        return wait_for(lambda: self.driver.execute(
            "return document.querySelector(arguments[0]).value;",
            [f"select{self.field(name)}"]) == value, 5)

    def saved(self, key, wanted, seconds=10):
        return wait_for(lambda: (self.world.settings() or {}).get(key) == wanted, seconds)

    def connected(self):
        return "on" in (self.driver.attribute(self.driver.find(STATUS), "class") or "").split()

    def badge(self, host_id):
        texts = self.run.texts(f'[data-latency-for="{host_id}"]')
        return texts[0] if texts else None

    # -- what every screen is held to ------------------------------------

    def screen_checks(self, screen, theme):
        name = f"{screen} ({theme})"
        try:
            violations = page_checks.axe_violations(self.driver)
        except (RuntimeError, WebDriverError) as error:
            self.checks.expect(f"{name}: axe-core ran", False, str(error))
            return
        self.axe_results[name] = violations
        serious = page_checks.blocking(violations)
        self.checks.expect(f"{name}: no serious or critical axe-core violation", not serious,
                           "\n" + page_checks.describe_violations(serious))
        stops, reached, positive = page_checks.tab_walk(self.driver)
        self.checks.expect(f"{name}: there are controls to reach", stops)
        problem = page_checks.tab_order_problem(stops, reached, positive)
        self.checks.expect(f"{name}: Tab reaches the controls in document order", problem is None,
                           problem or "")
        self.no_markup(name)

    def no_markup(self, name):
        found = page_checks.injected(self.driver)
        self.checks.expect(f"{name}: no element was made from outside markup",
                           not found["elements"], str(found["elements"]))
        self.checks.expect(f"{name}: no handler of outside markup ran", not found["handlerRan"])

    def hostile_shown(self, screen):
        text = self.run.screen_text(screen) or ""
        for key in HOSTILE_ON[screen]:
            self.checks.expect(f"{screen}: the {key.replace('-', ' ')} shows as literal text",
                               HOSTILE[key] in text, repr(text[:600]))

    # -- the steps ------------------------------------------------------

    def home(self):
        hosts = self.run.wait_for_hosts()
        self.checks.expect("home: the remembered link's hosts are shown", hosts,
                           self.run.page_state())
        self.checks.expect("home: the unusable host is shown disabled",
                           self.driver.execute(
                               "return [...document.querySelectorAll(arguments[0])].some("
                               "b => b.disabled && b.textContent.includes('Poland Warsaw'));",
                               [HOSTS]))
        self.run.click('[data-action="test-latency"]')
        measured = {}
        for host_id in ("nl-ams", "de-fra", "odd-one"):
            measured[host_id] = wait_for(
                lambda: (lambda t: t if t and any(c.isdigit() for c in t) else None)(
                    self.badge(host_id)), 20)
            self.checks.expect(f"home: {host_id}'s latency badge shows milliseconds",
                               measured[host_id] and "ms" in measured[host_id],
                               repr(self.badge(host_id)))
        closed = wait_for(lambda: self.badge("se-sto") == "—", 20)
        self.checks.expect("home: the host nobody listens for shows no time", closed,
                           repr(self.badge("se-sto")))
        self.hostile_shown("home")

    def settings(self):
        self.checks.expect("settings: the screen opens", self.run.tab("settings"))
        self.run.click(f"input{self.field('killSwitch')}")
        self.checks.expect("settings: the kill switch is saved", self.saved("killSwitch", True))
        self.checks.expect("settings: whitelist chosen", self.choose("splitTunnelingMode",
                                                                     "whitelist"))
        self.checks.expect("settings: the split tunnelling mode is saved",
                           self.saved("splitTunnelingMode", "whitelist"))
        self.run.click('[data-action="add-app-running"]')
        picks = wait_for(lambda: self.driver.find_all('[data-action="pick-running"]'), 20)
        names = self.run.texts('[data-action="pick-running"]')
        self.checks.expect("settings: the running programs are offered",
                           sorted(names) == sorted(RUNNING_PROGRAMS), str(names[:20]))
        self.checks.expect("settings: a program name holding markup shows as literal text",
                           HOSTILE["process"] + ".exe" in names, str(names))
        self.no_markup("settings: the running programs")
        if RUNNING_APP in names:
            self.driver.click(picks[names.index(RUNNING_APP)])
        self.checks.expect("settings: the app is saved",
                           self.saved("excludedApps", [RUNNING_APP]))
        self.checks.expect("settings: the app is listed",
                           wait_for(lambda: any(RUNNING_APP in t for t in self.run.texts(
                               '[data-list="excludedApps"] li')), 5))
        self.driver.send_keys(self.driver.find(f"input{self.field('newDomain')}"), DIRECT_DOMAIN)
        self.run.click('[data-action="add-domain"]')
        self.checks.expect("settings: the direct domain is saved",
                           self.saved("customDirectDomains", [DIRECT_DOMAIN]))
        self.checks.expect("settings: the direct domain is listed",
                           wait_for(lambda: any(DIRECT_DOMAIN in t for t in self.run.texts(
                               '[data-list="customDirectDomains"] li')), 5))

    def connect(self):
        self.run.tab("home")
        self.checks.expect("connect: the core's ports are free",
                           wait_for(lambda: ports_free(CORE_PORTS), 90, 0.5))
        self.run.click(POWER)
        self.checks.expect("connect: connected", wait_for(self.connected, 30),
                           self.run.page_state())
        config = self.world.core_config("proxy") or ""
        self.checks.expect("connect: the whitelist sends the rest direct",
                           config.rstrip().endswith("- MATCH,DIRECT"), config[-400:])
        self.checks.expect("connect: the app from Settings goes through the proxy",
                           f"  - PROCESS-NAME,{RUNNING_APP},selected\n" in config, config[-600:])
        self.checks.expect("connect: the direct domain is in the rules",
                           f"  - DOMAIN-SUFFIX,{DIRECT_DOMAIN},DIRECT\n" in config, config[-600:])
        netsh = self.world.tool_calls("netsh")
        self.checks.expect("connect: netsh blocked outbound traffic for the kill switch",
                           ["advfirewall", "set", "allprofiles", "firewallpolicy",
                            "blockoutbound,blockinbound"] in netsh, str(netsh[-6:]))
        self.checks.expect("connect: netsh allowed the core out",
                           any(call[:5] == ["advfirewall", "firewall", "add", "rule",
                                            "name=SorvanelleVPN-Allow-Core"] for call in netsh))

    def diagnostics(self):
        self.checks.expect("diagnostics: the screen opens", self.run.tab("diagnostics"))
        connections = '[data-section="connections"]'
        listed = wait_for(lambda: "docs.example.test:443" in (self.run.texts(connections) or [""])[0],
                          15)
        self.checks.expect("diagnostics: the controller's connections are listed", listed,
                           repr(self.run.texts(connections)))
        log = '[data-section="log"]'
        self.checks.expect("diagnostics: the log tail shows the core's lines",
                           wait_for(lambda: HOSTILE["log-line"] in (self.run.texts(log) or [""])[0],
                                    15), repr(self.run.texts(log)))
        self.run.click('[data-action="check-ip"]')
        self.checks.expect("diagnostics: the IP through the proxy is shown",
                           wait_for(lambda: EXTERNAL_IP in (self.run.texts(
                               '[data-outcome="check-ip"]') or [""])[0], 20),
                           repr(self.run.texts('[data-outcome="check-ip"]')))
        self.run.click('[data-action="export-report"]')
        exported = wait_for(lambda: os.path.exists(self.world.export_path), 20)
        self.checks.expect("diagnostics: the report is written to the dialog's answer", exported)
        if exported:
            with open(self.world.export_path, encoding="utf-8", errors="replace") as report:
                text = report.read()
            self.checks.expect("diagnostics: the report holds the core's log",
                               "stand-in core listening" in text, text[:300])
        self.checks.expect("diagnostics: the export names its file",
                           wait_for(lambda: self.world.export_path in self.run.screen_text(
                               "diagnostics"), 10))
        def manifest_requests():
            return len(self.world.requests_for("updates.sorvanelle.test", "/updater/latest.json"))
        before = manifest_requests()
        update = '[data-screen="diagnostics"] [data-section="update"]'
        self.run.click(f'{update} [data-action="update-check"]')
        self.checks.expect("diagnostics: the check asks the update host",
                           wait_for(lambda: manifest_requests() > before, 20))
        offered = wait_for(lambda: UPDATE_VERSION in (self.run.texts(update) or [""])[0] and
                           self.run.exists(f'{update} [data-action="update-check"]:not([disabled])'),
                           20)
        self.checks.expect("diagnostics: the update check offers the newer package", offered,
                           repr(self.run.texts(update)))
        self.checks.expect("diagnostics: the offer can be installed",
                           self.run.exists(f'{update} [data-action="update-install"]'))
        self.hostile_shown("diagnostics")

    def account(self):
        self.checks.expect("account: the screen opens", self.run.tab("account"))
        self.run.click('[data-action="tg-sign-in"]')
        polled = wait_for(lambda: self.world.requests_for(
            "account.sorvanelle.test", f"/api/auth/session/status/{TG_TOKEN}"), 20)
        self.checks.expect("account: the sign-in session is created and polled", polled)
        if BOT_LINK not in self.world.links_opened():
            self.run.click('[data-action="tg-open-bot"]')
        self.checks.expect("account: the bot link is opened",
                           wait_for(lambda: BOT_LINK in self.world.links_opened(), 10),
                           str(self.world.links_opened()))
        self.world.sign_in_succeeds()
        profile = '[data-section="tg-profile"]'
        signed_in = wait_for(lambda: HOSTILE["tg-name"] in (self.run.texts(profile) or [""])[0],
                             20)
        self.checks.expect("account: the profile is shown after the sign-in", signed_in,
                           repr(self.run.texts(profile)))
        self.checks.expect("account: the profile came from the account service",
                           self.world.requests_for(
                               "account.sorvanelle.test",
                               f"/api/public/subscription/{TG_SHORT_UUID}/profile"))
        self.hostile_shown("account")

    def switch_live(self):
        """Russian, then the light theme, changed on the Settings screen of
        the running page."""
        self.run.tab("settings")
        english_tab = self.run.texts('nav.tabbar button[data-tab="settings"]')
        self.checks.expect("switch: Russian chosen", self.choose("language", "ru"))
        self.checks.expect("switch: the page speaks Russian at once",
                           wait_for(lambda: self.driver.execute(
                               "return document.documentElement.lang;") == "ru", 5))
        self.checks.expect("switch: the tab names change with the language",
                           wait_for(lambda: self.run.texts(
                               'nav.tabbar button[data-tab="settings"]') != english_tab, 5))
        self.checks.expect("switch: the language is saved", self.saved("language", "ru"))
        background = self.driver.execute(PAINTED_BACKGROUND)
        self.checks.expect("switch: light chosen", self.choose("theme", "light"))
        self.checks.expect("switch: the page turns light at once",
                           wait_for(lambda: self.driver.execute(
                               "return document.documentElement.dataset.theme;") == "light", 5))
        self.checks.expect("switch: the colours change with the theme",
                           wait_for(lambda: self.driver.execute(PAINTED_BACKGROUND)
                               != background, 5), background)
        self.checks.expect("switch: the theme is saved", self.saved("theme", "light"))

    def every_screen(self, theme):
        for screen in SCREENS:
            if self.run.tab(screen):
                time.sleep(0.3)  # the screen's first answers
                self.screen_checks(screen, theme)
            else:
                self.checks.expect(f"{screen} ({theme}): the screen opens", False)

    def disconnect(self):
        self.run.tab("home")
        if self.connected():
            self.run.click(POWER)
        self.checks.expect("disconnected at the end", wait_for(lambda: not self.connected(), 20))


def main():
    args = driven_program_arguments()

    checks = Checks()
    if not os.path.exists(page_checks.AXE_FILE):
        checks.expect("axe-core is installed (npm ci --prefix tests/shell)", False,
                      page_checks.AXE_FILE)
        print(f"{checks.passed} passed, {checks.failed} failed")
        return 1

    work = tempfile.mkdtemp(prefix="sorvanelle-screens-")
    world, desk, walk = None, None, None
    try:
        world = World(args, work, START_SETTINGS)
        desk = Desk(world)
        run = desk.run("report.jsonl")
        walk = Walk(run, world, checks)
        try:
            for step in (walk.home, walk.settings, walk.connect, walk.diagnostics, walk.account):
                try:
                    step()
                except WebDriverError as error:
                    checks.expect(f"{step.__name__}: the step ran to its end", False, repr(error))
            walk.every_screen("dark")
            walk.switch_live()
            walk.every_screen("light")
            walk.disconnect()
        finally:
            run.end()
        checks.expect("the program ended with its session",
                      wait_for(lambda: not processes_of(args.app), 20))
        checks.equal("the user's proxy values are back", world.machine.proxy_values(),
                     USER_PROXY)
    except (WebDriverError, OSError, RuntimeError) as error:
        checks.expect("the walk ran to its end", False, repr(error))
    finally:
        if desk is not None:
            desk.close()
        if world is not None:
            world.stop()

    if walk is not None:
        print("axe-core violations by screen (impact: rule):")
        for name, violations in walk.axe_results.items():
            found = ", ".join(f"{v['impact']}: {v['id']}" for v in violations) or "none"
            print(f"  {name}: {found}")
    return checks.finish(work, ("driver.log", "report.jsonl"))


if __name__ == "__main__":
    sys.exit(main())
