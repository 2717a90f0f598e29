"""Checks of a driven page that any screen takes: axe-core's rules, the
keyboard's Tab order, and markup from outside that must have stayed text.

axe-core comes from npm (tests/shell/package.json, installed with npm ci);
its source is run inside the page through the driver, like any other script
the driver runs, so the page itself ships nothing for it.
"""

import json
import os

from e2e_webdriver import TAB

AXE_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "node_modules", "axe-core",
                        "axe.min.js")
# What fails a screen; "minor" and "moderate" findings are only reported.
BLOCKING_IMPACTS = ("serious", "critical")
# Every hostile text carries this attribute: an element that has it was made
# from outside markup.
INJECTED_ATTRIBUTE = "data-injected"

RUN_AXE = """
const done = arguments[arguments.length - 1];
axe.run(document, {resultTypes: ['violations']}).then(result => done(JSON.stringify(
    result.violations.map(v => ({id: v.id, impact: v.impact, help: v.help,
        nodes: v.nodes.map(n => ({target: n.target.join(' '), html: n.html.slice(0, 160),
                                  summary: n.failureSummary}))})))),
  error => done(JSON.stringify({error: String(error && error.stack || error)})));
"""

# The controls a user reaches with Tab, in document order: what the keyboard
# walk is compared with. Each gets a number so the walk can name it.
TABBABLE = """
const selector = 'a[href], button, input, select, textarea, summary, [tabindex], ' +
                 '[contenteditable="true"]';
const list = [];
for (const element of document.querySelectorAll(selector)) {
  if (element.disabled || element.closest('[inert]') || element.tabIndex < 0) continue;
  if (element.type === 'hidden') continue;
  const box = element.getBoundingClientRect();
  const style = getComputedStyle(element);
  if (box.width === 0 || box.height === 0 || style.visibility !== 'visible') continue;
  // Of a group of radio buttons only the checked one (else the first) takes focus.
  if (element.type === 'radio' && element.name) {
    const group = [...document.querySelectorAll(`input[type=radio][name="${element.name}"]`)];
    const stop = group.find(r => r.checked) || group[0];
    if (stop !== element) continue;
  }
  element.setAttribute('data-tab-stop', String(list.length));
  list.push(describe(element));
}
function describe(element) {
  const name = element.getAttribute('aria-label') || element.textContent.trim() ||
               element.getAttribute('title') || element.getAttribute('placeholder') || '';
  return `${element.tagName.toLowerCase()}${element.className ? '.' +
      String(element.className).split(' ').join('.') : ''} "${name.slice(0, 40)}"`;
}
return {stops: list, positive: list.length === 0 ? [] :
    [...document.querySelectorAll('[data-tab-stop]')].filter(e => e.tabIndex > 0)
        .map(e => describe(e))};
"""

FOCUSED_STOP = """
const element = document.activeElement;
return element && element.hasAttribute('data-tab-stop')
    ? Number(element.getAttribute('data-tab-stop'))
    : (element ? 'outside: ' + element.tagName.toLowerCase() : null);
"""

CLEAR_STOPS = """
for (const element of document.querySelectorAll('[data-tab-stop]')) {
  element.removeAttribute('data-tab-stop');
}
"""

INJECTED = f"""
return {{elements: [...document.querySelectorAll('[{INJECTED_ATTRIBUTE}]')]
             .map(e => e.outerHTML.slice(0, 120)),
        handlerRan: window.__sorvanelleInjected === true}};
"""


def load_axe(driver):
    """Makes axe-core available in the page (again after each page load)."""
    with open(AXE_FILE, encoding="utf-8") as source:
        text = source.read()
    driver.set_script_timeout(60000)
    # Run as a script's body: axe attaches itself to the window.
    driver.execute(text + "\nreturn typeof window.axe;")


def axe_violations(driver):
    """axe-core's violations on the page as it is now, each with its nodes."""
    if driver.execute("return typeof window.axe;") != "object":
        load_axe(driver)
    answer = json.loads(driver.execute_async(RUN_AXE))
    if isinstance(answer, dict):
        raise RuntimeError("axe-core failed: " + answer["error"])
    return answer


def blocking(violations):
    return [v for v in violations if v["impact"] in BLOCKING_IMPACTS]


def describe_violations(violations):
    lines = []
    for violation in violations:
        lines.append(f"  {violation['impact']} {violation['id']}: {violation['help']}")
        for node in violation["nodes"][:4]:
            lines.append(f"    {node['target']}: {node['html']}")
    return "\n".join(lines)


def tab_walk(driver):
    """Presses Tab from the first control on and notes which control each
    press reaches. Answers (stops in document order, controls reached,
    controls with a positive tabindex)."""
    found = driver.execute(TABBABLE)
    stops = found["stops"]
    reached = []
    try:
        if stops:
            driver.execute("document.querySelector('[data-tab-stop=\"0\"]').focus();")
            reached.append(driver.execute(FOCUSED_STOP))
            for _ in range(len(stops) - 1):
                driver.press(TAB)
                reached.append(driver.execute(FOCUSED_STOP))
    finally:
        driver.execute(CLEAR_STOPS)
    return stops, reached, found["positive"]


def tab_order_problem(stops, reached, positive):
    """Why the walk is not the document order; None when it is."""
    if positive:
        return "controls with a positive tabindex: " + ", ".join(positive)
    expected = list(range(len(stops)))
    if reached == expected:
        return None
    for index, (want, got) in enumerate(zip(expected, reached)):
        if want != got:
            came_from = stops[reached[index - 1]] if index and isinstance(
                reached[index - 1], int) else "the start"
            shown = stops[got] if isinstance(got, int) else got
            return (f"Tab {index} from {came_from} reached {shown} instead of {stops[want]} "
                    f"(walk {reached})")
    return f"the walk stopped short: {reached} of {len(stops)} controls"


def injected(driver):
    """Elements made from outside markup, and whether a handler of it ran."""
    return driver.execute(INJECTED)
