// Validates written core configurations against the core's published JSON
// schema (meta-json-schema), read through js-yaml.
//
//   node validate.mjs <folder>
//
// The folder holds <case>.yaml files and expected-exceptions.json, which
// names the cases the schema is known to reject, why, and the schema's error
// that says so: {"why", "at" (the instance path), "keyword", "detail" (a text
// in the error's parameters)}. Every other case must pass; a listed case that
// passes, or that the schema rejects without that error, fails too, so the
// list never hides a change.
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";
import yaml from "js-yaml";
import Ajv from "ajv";
import addFormats from "ajv-formats";

const require = createRequire(import.meta.url);
const schema = require("meta-json-schema/schemas/meta-json-schema.json");

const folder = process.argv[2];
if (!folder) {
  console.error("usage: node validate.mjs <folder>");
  process.exit(2);
}
const exceptions = JSON.parse(fs.readFileSync(path.join(folder, "expected-exceptions.json"), "utf8"));

const ajv = new Ajv({ strict: false, allErrors: true });
addFormats(ajv);
const validate = ajv.compile(schema);

// One bad value yields an error per alternative the schema tries (every proxy
// type, for a proxy): "must have required property" and "must be equal to
// constant" of the types it is not. The first of the deepest remaining errors
// names the real fault.
function mostSpecific(errors) {
  const noise = new Set(["required", "const", "anyOf", "oneOf", "if"]);
  const telling = errors.filter((e) => !noise.has(e.keyword));
  const pool = telling.length > 0 ? telling : errors;
  const depth = (e) => e.instancePath.split("/").length;
  return pool.reduce((best, e) => (depth(e) > depth(best) ? e : best));
}

let failures = 0;
const cases = fs.readdirSync(folder).filter((f) => f.endsWith(".yaml")).sort();
if (cases.length === 0) {
  console.error(`no documents in ${folder}`);
  process.exit(1);
}
for (const file of cases) {
  const name = file.slice(0, -".yaml".length);
  const document = yaml.load(fs.readFileSync(path.join(folder, file), "utf8"));
  const ok = validate(document);
  const expected = exceptions[name];
  if (ok && !expected) {
    console.log(`ok        ${name}`);
  } else if (!ok && expected) {
    const named = validate.errors.find(
      (e) =>
        e.instancePath === expected.at &&
        e.keyword === expected.keyword &&
        JSON.stringify(e.params).includes(JSON.stringify(expected.detail).slice(1, -1)),
    );
    if (named) {
      console.log(`expected  ${name}: ${expected.why} (schema: ${named.instancePath} ${named.message})`);
    } else {
      const e = mostSpecific(validate.errors);
      console.log(
        `WRONG REASON ${name}: listed as ${expected.at} ${expected.keyword} "${expected.detail}"` +
          ` but the schema says ${e.instancePath} ${e.message} ${JSON.stringify(e.params)}`,
      );
      failures++;
    }
  } else if (ok && expected) {
    console.log(`UNEXPECTED PASS ${name}: listed as "${expected.why}" but the schema accepts it`);
    failures++;
  } else {
    const e = mostSpecific(validate.errors);
    console.log(`FAIL      ${name}: ${e.instancePath} ${e.message} ${JSON.stringify(e.params)}`);
    failures++;
  }
}
for (const name of Object.keys(exceptions)) {
  if (!cases.includes(`${name}.yaml`)) {
    console.log(`MISSING   ${name}: listed as an exception but not written`);
    failures++;
  }
}
process.exit(failures === 0 ? 0 : 1);
