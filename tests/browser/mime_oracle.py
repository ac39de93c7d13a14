#!/usr/bin/env python3
"""The leaf parts of a message as Python's email package sees them.

The first line is the message's boundary; then one line per part that is no multipart container, in order:
type<TAB>file name<TAB>charset<TAB>payload decoded from its transfer
encoding, in hex."""
import email
import email.policy
import sys

with open(sys.argv[1], 'rb') as f:
    msg = email.message_from_binary_file(f, policy=email.policy.compat32)
print(msg.get_boundary() or '')
for part in msg.walk():
    if part.is_multipart():
        continue
    name = part.get_param('name') or part.get_filename() or ''
    if isinstance(name, tuple):
        name = email.utils.collapse_rfc2231_value(name)
    payload = part.get_payload(decode=True) or b''
    print('\t'.join([part.get_content_type(), name, part.get_content_charset() or '', payload.hex()]))
