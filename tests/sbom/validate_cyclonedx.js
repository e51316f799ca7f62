// Validates CycloneDX 1.6 JSON documents against the official schema that
// @cyclonedx/cyclonedx-library ships, with ajv.
//   node validate_cyclonedx.js NODE_MODULES_PARENT DOCUMENT...
'use strict';
const fs = require('fs');
const path = require('path');
const base = process.argv[2];
const need = (name) => require(path.join(base, 'node_modules', name));
const Ajv = need('ajv');
const addFormats = need('ajv-formats');
const schemas = path.join(base, 'node_modules', '@cyclonedx', 'cyclonedx-library', 'res', 'schema');
const ajv = new Ajv({ strict: false, allErrors: true });
addFormats(ajv);
// Formats that ajv-formats does not know: taken as written.
ajv.addFormat('iri-reference', true);
ajv.addFormat('idn-email', true);
// The schema names its companions by their file names, beside its own $id.
for (const name of ['spdx.SNAPSHOT.schema.json', 'jsf-0.82.SNAPSHOT.schema.json',
                    'cryptography-defs.SNAPSHOT.schema.json']) {
    const file = path.join(schemas, name);
    if (!fs.existsSync(file))
        continue;
    const schema = JSON.parse(fs.readFileSync(file, 'utf8'));
    delete schema.$id;
    ajv.addSchema(schema, 'http://cyclonedx.org/schema/' + name);
}
const validate = ajv.compile(JSON.parse(fs.readFileSync(path.join(schemas, 'bom-1.6.SNAPSHOT.schema.json'), 'utf8')));
let failed = 0;
for (const file of process.argv.slice(3)) {
    const document = JSON.parse(fs.readFileSync(file, 'utf8'));
    if (!validate(document)) {
        console.log(`FAIL: ${file}: ${JSON.stringify(validate.errors, null, 1)}`);
        failed++;
    } else {
        console.log(`valid: ${file}`);
    }
}
process.exit(failed === 0 ? 0 : 1);
