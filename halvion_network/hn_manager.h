/* C surface of the network library (libHalvionNetwork.so).
 *
 * A manager carries serialized messages over the channel that configuration messages set
 * up, and reports to one owner thread by posted thread messages (wParam = manager id).
 * Nothing C++ crosses this surface.
 *
 * Message streams cross as bytes:
 *  - hn_manager_push takes a pointer and a length; the bytes are read before the call
 *    returns and the caller keeps ownership.
 *  - hn_manager_push_frame takes the fields of a frame to a panel or of raw bytes for the
 *    channel's peer (hn_frame below) instead of their stream: what is pushed is the very
 *    message that pushing its stream gives, without the stream being written and read.
 *  - hn_manager_pop and hn_manager_event fill a caller-owned hn_stream. On entry `data`
 *    points to `capacity` bytes that the caller owns; on success `size` holds the length
 *    written. When the message does not fit, the call returns E_HN_BUFFER_OVERFLOW, sets
 *    `size` to the length needed and keeps the message, so the caller can try again with
 *    a larger buffer. A message taken successfully is gone from the library.
 *    A caller may ask for the size alone with data = NULL and capacity = 0.
 *  - hn_manager_event_frame gives an arrived frame from a panel or raw bytes from the peer
 *    as their fields (hn_frame below) instead of their stream, its bytes copied into a
 *    caller-owned hn_stream as above: what is taken is the very message that
 *    hn_manager_event's stream gives, without the stream being written and read.
 *
 * Each manager runs one channel, set up by the configuration and channel messages pushed
 * to it (a WAN listener on UDP, the output device to the automation software over a
 * serial port, TCP or UDP, the central station's channel, a GSM modem, or a link to a
 * panel over TCP, UDP or a serial port), on a thread of its own. Every pushed message is read before
 * the call returns (a stream that is not one registered message gives E_HN_UNPACK_FAIL
 * and nothing is kept), is announced by WM_HN_MANAGER_MSG_STARTED and ends with exactly
 * one WM_HN_MANAGER_MSG_COMPLETED; both carry the message's own MsgNumber in lParam (unless
 * hn_manager_push_frame's options leave them out).
 * hn_manager_pop then gives the same class with its answer fields (ResultCode and, for
 * some classes, others) filled. Unsolicited messages (frames, answer bytes, connection
 * notices) are numbered by the library from 0x40000001 up, apart from the numbers hosts
 * give their own messages. What travels on the wire, the result codes and the bounds are
 * described in the README and at the top of channel_engine.cpp.
 *
 * Settings (from the environment, or the hn_set_* calls below, which take precedence):
 *   HN_BIND_ADDRESS       dotted IPv4 address that listeners whose configuration names no
 *                         address of their own (0.0.0.0) bind to; default all addresses
 *   HN_RECEIVE_BUFFER     kernel receive buffer of each datagram socket in bytes; default
 *                         4194304 (4 MiB), 0 keeps the system's default
 *   HN_SERIAL_PORT_<n>    device path of serial port n; default /dev/ttyS<n-1>
 *   HN_LOCATING_SERVICE   "a.b.c.d:port" of the locating service; default none
 *   HN_PANEL_REMOTE       "1" lets panel links reach addresses beyond this host's loopback
 *                         addresses; default off (their frames travel in clear)
 *
 * Every call returns a 32-bit status (HN_OK, or one of the negative codes below), may be
 * called from several threads at once without a lock of the caller's, and never lets an
 * exception out. Every notification goes to the owner thread named at hn_manager_create
 * (not to the thread that made the call), with wParam = manager id.
 *
 * The debug log (hn_manager_debug) is off by default. The environment variable
 * HN_DEBUG_LOG, read once when the library first needs it, turns it on: "stderr" writes to
 * the standard error stream, any other non-empty value is the path of a file that lines
 * are appended to. Each line is
 *     YYYY-MM-DD hh:mm:ss.zzz MMMMMMMM LLLLLLLL text
 * with the local time, the manager id and the level in hexadecimal (8 digits each), then
 * the `length` bytes of text as given, except that control bytes below 0x20 other than
 * tab are written as \xNN so that one call always makes exactly one line. The library
 * writes lines of its own there too (listening, connections, drops, failures) with
 * level 1 (information) or 2 (failure); what a peer can cause at any rate (drops,
 * refused connections, per-transfer lines) is counted and written once a second. A log
 * file is kept below HN_DEBUG_LOG_MAX_SIZE bytes (default 104857600, 100 MiB): a line that
 * would take it past that renames it to "<path>.1", replacing the one before, and a new
 * file is begun.
 */
#ifndef HALVION_NETWORK_HN_MANAGER_H
#define HALVION_NETWORK_HN_MANAGER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define HN_EXPORT __attribute__((visibility("default")))

typedef struct hn_stream {
  uint8_t* data;     /* caller-owned buffer */
  uint32_t capacity; /* bytes available at data */
  uint32_t size;     /* out: bytes written, or bytes needed on E_HN_BUFFER_OVERFLOW */
} hn_stream;

/* Status codes of the calls (0 is success; failures are negative). */
#define HN_OK 0
/* A stream that is not one message of a registered class gives E_HN_UNPACK_FAIL. An unknown or deleted manager id gives E_HN_INVALID_SESSION; a null pointer, a negative
 * length, an empty message or an owner thread id of 0 gives E_HN_INVALIDARG; a pop or
 * event of a number that names no held message gives E_HN_MESSAGE_NOT_FOUND; a failure
 * to post to the owner thread (it has no open queue) gives E_HN_FAIL and nothing is kept. */
#define E_HN_UNPACK_FAIL ((int32_t)0x81000003)
#define E_HN_BUFFER_OVERFLOW ((int32_t)0x81000007)
#define E_HN_INVALID_SESSION ((int32_t)0x8100000A)
#define E_HN_TASK_NOTFOUND ((int32_t)0x8100000E)
#define E_HN_MESSAGE_NOT_FOUND ((int32_t)0x81000023) /* no held message of that number */
#define E_HN_QUEUE_EMPTY ((int32_t)0x81000024)       /* nothing pushed is waiting */
/* hn_manager_event_frame: the held message is not held as fields (see there) */
#define E_HN_NOT_AS_FIELDS ((int32_t)0x81000025)
#define E_HN_INVALIDARG ((int32_t)0x80070057)
#define E_HN_FAIL ((int32_t)0x80004005)

/* Results of pushed messages (their ResultCode), as the channels describe them. */
#define E_HN_MSG_CANCELLED ((int32_t)0x81000020)        /* cancelled before it was done */
#define E_HN_MSG_TOO_MANY_RETRIES ((int32_t)0x81000021) /* no answer on any try */
#define E_HN_INVALID_MESSAGE ((int32_t)0x81000022)      /* not carried on this channel */
#define E_HN_DNS_REGISTER_FAILED ((int32_t)0x84FF0103)
#define E_HN_CHNL_NOT_CONNECTED ((int32_t)0x85000000)
#define E_HN_CHNL_CONNECT_FAILED ((int32_t)0x85000001)
#define E_HN_CHNL_DISCONNECTING ((int32_t)0x85000002)
#define E_HN_CHNL_WRITE_FAILED ((int32_t)0x85000004)
#define E_HN_CHNL_READ_FAILED ((int32_t)0x85000005)
/* A panel without an IP module answers the IP module's requests with this code; the link
 * then speaks to the panel directly. */
#define E_HN_QP903_UNSUPPORTED_REQUEST ((int32_t)0x81000044)
/* Results of the GSM modem's messages, beside the ones above (E_HN_MSG_TOO_MANY_RETRIES:
 * the modem gave no final answer in time, on the first try and on every retry).
 * A configuration string or request asked the SIM's state and the SIM wants its PIN
 * ("+CPIN: SIM PIN"); the driver answers with the PIN. */
#define S_HN_MODEM_SIM_PIN_WANTED ((int32_t)0x05000304)
/* A request (TNXChannel_ModemRequestMessage) was answered: ModemAnswer holds the
 * information lines, each preceded by CR LF ("\r\n+CSQ: 31,99"). */
#define S_HN_MODEM_REQUEST_ANSWERED ((int32_t)0x05000305)
/* The modem refused a configuration string (ERROR, +CME ERROR, +CMS ERROR, or a SIM state
 * other than READY and SIM PIN). */
#define E_HN_MODEM_CONFIG_REFUSED ((int32_t)0x85000306)
/* The modem refused a request or an SMS (ERROR, +CME ERROR, +CMS ERROR). */
#define E_HN_MODEM_REQUEST_REFUSED ((int32_t)0x85000307)
/* The modem closed a request with OK but gave no information line. */
#define E_HN_MODEM_NO_INFORMATION ((int32_t)0x85000308)
/* A dial-up modem's dial ended without a connection: the line was busy, the far end's
 * carrier never came, nobody answered, or there was no dial tone. */
#define E_HN_MODEM_BUSY ((int32_t)0x85000309)
#define E_HN_MODEM_NO_CARRIER ((int32_t)0x8500030A)
#define E_HN_MODEM_NO_ANSWER ((int32_t)0x8500030B)
#define E_HN_MODEM_NO_DIALTONE ((int32_t)0x8500030C)
/* The locating service knows no site of that id (TNXQueryDNSMessage, task 0). */
#define E_HN_DNS_SITE_NOT_FOUND ((int32_t)0x84FF0101)

/* Notifications posted to the owner thread; wParam is the manager id. */
#define WM_HN_MANAGER_MSG_STARTED 0x8111
#define WM_HN_MANAGER_MSG_RETRIED 0x8112
#define WM_HN_MANAGER_MSG_PROGRESS 0x8113
#define WM_HN_MANAGER_MSG_FAILED 0x8114
#define WM_HN_MANAGER_MSG_COMPLETED 0x8115
#define WM_HN_MANAGER_CONNECTION_LOST 0x8118
#define WM_HN_MANAGER_EVENT 0x8122
#define WM_HN_MANAGER_TICK 0x8123
#define WM_HN_MANAGER_DISCONNECTING 0x8124
#define WM_HN_MANAGER_CONNECTION_LOST2 0x8125
#define WM_HN_MANAGER_CONNECTION_LOST3 0x8126
#define WM_HN_MANAGER_TX 0x8140
#define WM_HN_MANAGER_RX 0x8141
#define WM_HN_MANAGER_STATE 0x8142

/* A frame to a panel or raw bytes for the channel's peer, given by the fields its stream would
 * carry: every published field of the message (the same names, in the stream's order), its
 * data and, for a frame, the panel's MAC and address. Pointers are the caller's and only read
 * before the call returns; a pointer may be NULL when its size is 0. */
#define HN_FRAME_PANEL 1 /* a frame to a panel (TNXPID0011_Message) */
#define HN_FRAME_RAW 2   /* raw bytes (TNXPID0011_RawMessage) */
typedef struct hn_frame {
  uint32_t size; /* sizeof(hn_frame) */
  uint32_t kind; /* HN_FRAME_PANEL or HN_FRAME_RAW */
  int32_t tag;
  uint32_t msg_number;       /* announced and completed under this number */
  const char* guid;          /* the GUID as text ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}");
                                NULL and 0 with HN_PUSH_UNANSWERED: the message draws one */
  uint32_t guid_size;        /* its length in bytes */
  uint8_t priority;
  int32_t result_code;
  double start_time;         /* days since 30 December 1899, local time */
  double completed_time;
  uint32_t retry_timeout;
  uint8_t retry_incremental; /* 0 or 1 */
  uint32_t retry_count_max;
  uint32_t retry_count;
  uint16_t flow_options;     /* bit n: flow option n; options beyond the known ones are dropped */
  uint32_t wait_push_timeout;
  uint32_t wait_push_attempts;
  int32_t process_options;
  int32_t delay_between_read_and_write;
  int32_t add_module_delay_before_write;
  uint32_t sequence_number;
  uint32_t task_number;
  uint32_t wait_time_on_busy_before_sending_next_packet;
  uint8_t ip_packet_destination;
  uint8_t retry_custom;      /* 0 or 1 */
  const uint8_t* data;       /* the frame or the bytes */
  uint32_t data_size;
  /* A frame's only (HN_FRAME_RAW: NULL and 0). */
  const uint8_t* sender_mac;
  uint32_t sender_mac_size;
  const uint8_t* sender_ip_address; /* the panel's IPv4 address, in address order */
  uint32_t sender_ip_address_size;
  uint16_t sender_port;
  uint8_t sender_version;
  /* hn_manager_push_frame only (0 in what hn_manager_event_frame gives): HN_PUSH_* below. */
  uint32_t options;
  /* hn_manager_event_frame only (0 in a push, where it is not read): HN_FRAME_CHECKED when
   * the library found the data a whole reporting frame as it received it (start byte, a
   * length within the data, the payload's CRC as stated); frame_digest is then the FNV-1a
   * 64-bit digest of the frame's bytes up to its stated length, else 0. */
  uint32_t checks;
  uint64_t frame_digest;
} hn_frame;

#define HN_FRAME_CHECKED 1u

/* Options of a push, for a pusher that does not act on what they would tell it. */
#define HN_PUSH_UNANNOUNCED 1u /* no WM_HN_MANAGER_MSG_STARTED */
/* No WM_HN_MANAGER_MSG_FAILED nor WM_HN_MANAGER_MSG_COMPLETED, and nothing held for
 * hn_manager_pop: the message is dropped when it is done, whatever its result. */
#define HN_PUSH_UNANSWERED 2u

HN_EXPORT int32_t hn_manager_create(uint32_t owner_thread_id, uint32_t* manager_id);
HN_EXPORT int32_t hn_manager_delete(uint32_t manager_id);
HN_EXPORT int32_t hn_manager_push(uint32_t manager_id, const uint8_t* data, uint32_t size);
/* As hn_manager_push, for the message the frame's fields make, with its options (HN_PUSH_*)
 * leaving out the notifications the pusher does not want. E_HN_INVALIDARG (nothing
 * posted, nothing kept) for a NULL frame, a size other than sizeof(hn_frame), an unknown
 * kind, an unknown option, a NULL pointer with a size, a GUID text that is no GUID (or none without HN_PUSH_UNANSWERED), a retry_incremental or
 * retry_custom other than 0 and 1, a MAC or address given with HN_FRAME_RAW, or sizes that
 * add up to 1 GiB or more. */
HN_EXPORT int32_t hn_manager_push_frame(uint32_t manager_id, const hn_frame* frame);
HN_EXPORT int32_t hn_manager_pop(uint32_t manager_id, uint32_t msg_number, hn_stream* stream);
HN_EXPORT int32_t hn_manager_event(uint32_t manager_id, uint32_t msg_number, hn_stream* stream);
/* As hn_manager_event, for an unsolicited message held as its fields: fills *frame (whose size
 * the caller sets to sizeof(hn_frame)) with the fields the message's stream would carry, kind
 * HN_FRAME_PANEL for a frame (TNXPID0011_Message) and HN_FRAME_RAW for bytes
 * (TNXPID0011_RawMessage), and copies its bytes (data, MAC, address, GUID text) into `bytes`,
 * where the frame's pointers then point (a pointer is NULL where there are no bytes);
 * bytes->size is the count copied. The message is then gone, as hn_manager_event leaves it;
 * when the bytes do not fit, E_HN_BUFFER_OVERFLOW sets bytes->size to the count needed and
 * keeps it. A manager holds frames and bytes as their fields from the first call of
 * hn_manager_event_frame on it on; a message held otherwise (of another class, held before,
 * or stored by hn_test_inject_event) gives E_HN_NOT_AS_FIELDS and stays held for
 * hn_manager_event, which gives every held message as its stream. E_HN_INVALIDARG (nothing
 * taken) for a NULL frame or bytes, a frame size other than sizeof(hn_frame), or bytes with
 * a capacity and no buffer. */
HN_EXPORT int32_t hn_manager_event_frame(uint32_t manager_id, uint32_t msg_number, hn_frame* frame,
                                         hn_stream* bytes);
/* A taker of the answer bytes of an output device's stream peer (TCP or a serial line), on
 * the channel's thread as they are read: each byte is offered to it first, in the order
 * read; a nonzero return takes the byte (no unsolicited message is made or held for it,
 * nothing is posted for it), zero leaves it to arrive as ever, before the next byte is
 * offered (every byte is offered, also after one was left). WM_HN_MANAGER_RX still
 * counts every byte read. The taker may push to the same manager. A NULL taker ends the
 * offers; the call returns once no offer is running, so that `context` may then go.
 * E_HN_INVALID_SESSION for an unknown or closed manager. */
typedef int32_t (*hn_answer_taker)(void* context, uint32_t manager_id, uint8_t byte);
HN_EXPORT int32_t hn_manager_set_answer_taker(uint32_t manager_id, hn_answer_taker taker,
                                              void* context);
/* A transmit or receive notice (WM_HN_MANAGER_TX, WM_HN_MANAGER_RX) and its byte count. */
typedef struct hn_notice {
  uint32_t message;
  intptr_t count;
} hn_notice;
/* A taker of the transmit and receive notices of a read whose every byte the answer taker
 * took: called on the channel's thread after the last offer of that read, with the transmit
 * notices of what the taker's pushes wrote on that thread meanwhile and the read's receive
 * notice, in their order, and with `posted`, how many transmit and receive notices the
 * manager has posted to its owner since it was made. A nonzero return takes them (nothing
 * is posted for them); zero leaves them to be posted to the owner, in their order and in
 * one post. No transmit or receive notice of the manager is posted while the taker runs.
 * A read with a byte left posts its notices as ever. A NULL taker ends the offers; the call
 * returns once no offer is running. E_HN_INVALID_SESSION for an unknown or closed manager. */
typedef int32_t (*hn_activity_taker)(void* context, uint32_t manager_id, uint64_t posted,
                                     const hn_notice* notices, uint32_t count);
HN_EXPORT int32_t hn_manager_set_activity_taker(uint32_t manager_id, hn_activity_taker taker,
                                                void* context);
/* One log line: 8-bit text and its length in characters. */
HN_EXPORT int32_t hn_manager_debug(uint32_t manager_id, uint32_t level, const char* text,
                                   int32_t length);

/* ---- Settings of the process's channels ---------------------------------------------
 * They apply to channels set up after the call. */

/* The dotted IPv4 address that listeners bind to when their configuration names no address
 * of their own (a WAN's or an output device's 0.0.0.0, the central station's channel);
 * NULL or "" for all addresses. E_HN_INVALIDARG for anything else. */
HN_EXPORT int32_t hn_set_bind_address(const char* address);
/* The kernel receive buffer asked for each datagram socket, in bytes (0 keeps the system's
 * default); beyond the system's limit only when the process may override it.
 * E_HN_INVALIDARG below 0 or above 1 GiB. */
HN_EXPORT int32_t hn_set_receive_buffer(int32_t bytes);
/* The device path of serial port `number` (1, 2, ...); NULL or "" goes back to
 * HN_SERIAL_PORT_<number> or /dev/ttyS<number-1>. E_HN_INVALIDARG for a number below 1. */
HN_EXPORT int32_t hn_set_serial_port_path(int32_t number, const char* path);
/* The locating service as "a.b.c.d:port" (numeric IPv4); NULL or "" for none
 * (registrations then fail). E_HN_INVALIDARG for anything else. */
HN_EXPORT int32_t hn_set_locating_service(const char* host_port);
/* Non-zero lets panel links connect to, and take connections from, addresses that are not
 * loopback addresses (HN_PANEL_REMOTE=1 does the same); 0, the default, keeps them on this
 * host, since their frames are not enciphered. E_HN_INVALIDARG for anything but 0 and 1. */
HN_EXPORT int32_t hn_set_panel_remote_allowed(int32_t allowed);

/* ---- For tests and simulated peers only ---------------------------------------------
 * These calls let a test play the far side of a manager without a channel, or look at
 * its channel. A program or driver never calls them. They follow the same rules as the
 * calls above (status codes, threads, ownership of streams and bytes).
 */

/* While hold is non-zero, pushed messages do not reach the manager's channel: after
 * WM_HN_MANAGER_MSG_STARTED they wait for hn_test_take_pushed, and a test completes them
 * with hn_test_complete. Off for a new manager. */
HN_EXPORT int32_t hn_test_hold_pushed(uint32_t manager_id, int32_t hold);
/* Takes the oldest held pushed message of the manager into the caller's stream (the same
 * rules as hn_manager_pop); E_HN_QUEUE_EMPTY when nothing held is waiting. */
HN_EXPORT int32_t hn_test_take_pushed(uint32_t manager_id, hn_stream* stream);
/* Stores a completed message under msg_number (bytes copied before the call returns) and
 * posts WM_HN_MANAGER_MSG_COMPLETED with lParam = msg_number. Several messages under one
 * number are kept and taken oldest first. */
HN_EXPORT int32_t hn_test_complete(uint32_t manager_id, uint32_t msg_number,
                                   const uint8_t* data, uint32_t size);
/* Stores an arrived unsolicited message under msg_number and posts WM_HN_MANAGER_EVENT
 * with lParam = msg_number; E_HN_BUFFER_OVERFLOW when the manager already holds its
 * limit of unsolicited messages. */
HN_EXPORT int32_t hn_test_inject_event(uint32_t manager_id, uint32_t msg_number,
                                       const uint8_t* data, uint32_t size);
/* The local port of the manager's open listener (useful after listening on port 0);
 * E_HN_FAIL when it has none. */
HN_EXPORT int32_t hn_test_local_port(uint32_t manager_id, uint16_t* port);
/* Posts any notification (tick, tx/rx byte counts, state, connection lost ...) to the
 * manager's owner thread with wParam = manager id and the given lParam. */
HN_EXPORT int32_t hn_test_post(uint32_t manager_id, uint32_t message, intptr_t lparam);
/* Points the debug log elsewhere, as HN_DEBUG_LOG does: NULL or "" turns it off, "stderr"
 * writes to the standard error stream, anything else is a file appended to. When the file
 * cannot be opened the call fails and the log stays as it was. */
HN_EXPORT int32_t hn_test_set_debug_log(const char* target);
/* The size of a debug log file before it is set aside, as HN_DEBUG_LOG_MAX_SIZE gives it;
 * E_HN_INVALIDARG below 1024 bytes. */
HN_EXPORT int32_t hn_test_set_debug_log_max_size(uint64_t bytes);
/* Non-zero (the default): once a manager holds its limit of unsolicited messages, a
 * message from an address holding less than an even share of the limit takes the place of
 * the newest message of the address holding most. Zero: messages past the limit are
 * dropped, whoever sent them (for measurements of the difference). */
HN_EXPORT int32_t hn_test_set_arrival_sharing(int32_t on);
/* Non-zero (the default): a WAN drops a datagram that cannot be a reporting frame (start
 * byte, outer header, stated length, CRC) before anything is built for it, counting it in
 * the debug log once a second per sender. Zero: every datagram is handed on (for tests of
 * the channel's plumbing and measurements of the difference). */
HN_EXPORT int32_t hn_test_set_frame_check(int32_t on);

#ifdef __cplusplus
}
#endif

#endif
