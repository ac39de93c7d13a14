#!/usr/bin/env bash
# Internet mail from first start to a sent answer, on a real terminal (tmux,
# 80x25, UTF-8), against dovecot (POP3) and aiosmtpd on loopback: the
# first start makes the server "Box", which then becomes a POP3/SMTP server
# for the two peers (the first start offers no such net type); Netcall,
# Single fetches the three mails waiting at dovecot (the server keeps none)
# and they show unread in the private board. One is read; Ctrl-P answers it
# with its text quoted, through the editor and the send dialog, and the
# answer is listed as unsent. The next netcall hands it to aiosmtpd: "Re:"
# subject, In-Reply-To to the mail, the quoted text and the answer, a
# message id of the user's domain; the unsent mark is gone, the outgoing
# buffer too, and no log holds the password (see journey_lib.sh).
set -euo pipefail

. "$(dirname "$0")/tmux_program.sh"
tmuxprogram journeypop3
. "$(dirname "$0")/journey_lib.sh"

pop3peers
pop3journey e
quitprogram
echo "POP3/SMTP journey: three mails fetched and listed, one read and answered, the answer sent: all checks passed"
