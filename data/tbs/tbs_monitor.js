// Shows the latest state the test bots published. Each poll sends the state
// it has; the server answers at once when a newer one exists, otherwise
// within a second with { "new_data": false }.
'use strict';

let state = 0;
let updates = 0;

function element(tag, cls, text) {
	const e = document.createElement(tag);
	if (cls) {
		e.className = cls;
	}
	if (text !== undefined) {
		e.textContent = text;
	}
	return e;
}

function show(info) {
	const error = document.getElementById('error');
	const steps = document.getElementById('steps');
	error.textContent = info.error ? 'Error: ' + info.error : '';
	steps.replaceChildren();
	(info.response || []).forEach((record, index) => {
		const step = element('div', 'step');
		const message = record.message || {};
		step.appendChild(element('h2', null, 'Step ' + (index + 1) + ': ' + (message.type || '(no type)')));
		(record.validations || []).forEach((v) => {
			step.appendChild(element('div', v.success ? 'ok' : 'failed', (v.success ? 'passed: ' : 'FAILED: ') + v.validate));
		});
		step.appendChild(element('pre', null, JSON.stringify(message, null, 2)));
		steps.appendChild(step);
	});
	updates += 1;
	document.getElementById('status').textContent =
		'State ' + state + ', update ' + updates + ', ' + (info.response || []).length + ' steps';
}

async function poll() {
	for (;;) {
		try {
			const reply = await fetch('/tbs_monitor?state=' + state, { cache: 'no-store' });
			const doc = await reply.json();
			if (doc.new_data) {
				state = doc.state;
				show(doc.info);
			}
		} catch (e) {
			document.getElementById('status').textContent = 'Lost the server: ' + e + '; trying again';
			await new Promise((done) => setTimeout(done, 1000));
		}
	}
}

poll();
