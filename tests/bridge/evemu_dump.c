/* SPDX-License-Identifier: MIT */
/* SPDX-FileCopyrightText: 2026 The wren authors */
/*
 * Reads an evemu recording with libevemu, the library behind evemu-device
 * and evemu-play, and prints what it understood, one item a line:
 *
 *   name <name>
 *   id <bus> <vendor> <product> <version>          four hex digits each
 *   property <n>                   each property set
 *   type <n>                       each event type set (EV_SYN excluded)
 *   code <type> <code>             each event code set, types 1 to EV_MAX
 *   abs <code> <min> <max> <fuzz> <flat> <resolution>
 *   event <sec> <usec> <type> <code> <value>       each event, in order
 *
 * Exit status 0 when the whole file was read, 1 (with a message on stderr)
 * when evemu rejects the description or an event line.
 */
#include <evemu.h>
#include <linux/input.h>
#include <stdio.h>

static int dump_description(const struct evemu_device *dev)
{
	int type, code, prop;

	printf("name %s\n", evemu_get_name(dev));
	printf("id %04x %04x %04x %04x\n", evemu_get_id_bustype(dev), evemu_get_id_vendor(dev),
	       evemu_get_id_product(dev), evemu_get_id_version(dev));
	for (prop = 0; prop <= INPUT_PROP_MAX; prop++)
		if (evemu_has_prop(dev, prop))
			printf("property %d\n", prop);
	for (type = 1; type <= EV_MAX; type++)
		if (evemu_has_bit(dev, type))
			printf("type %d\n", type);
	for (type = 1; type <= EV_MAX; type++)
		for (code = 0; code <= KEY_MAX; code++)
			if (evemu_has_event(dev, type, code))
				printf("code %d %d\n", type, code);
	for (code = 0; code <= ABS_MAX; code++)
		if (evemu_has_event(dev, EV_ABS, code))
			printf("abs %d %d %d %d %d %d\n", code, evemu_get_abs_minimum(dev, code),
			       evemu_get_abs_maximum(dev, code), evemu_get_abs_fuzz(dev, code),
			       evemu_get_abs_flat(dev, code), evemu_get_abs_resolution(dev, code));
	return 0;
}

int main(int argc, char **argv)
{
	struct evemu_device *dev;
	struct input_event ev;
	FILE *fp;
	int status = 0;
	long events = 0;

	if (argc != 2) {
		fprintf(stderr, "usage: %s RECORDING\n", argv[0]);
		return 2;
	}
	fp = fopen(argv[1], "r");
	if (!fp) {
		perror(argv[1]);
		return 1;
	}
	dev = evemu_new(NULL);
	if (!dev || evemu_read(dev, fp) <= 0) {
		fprintf(stderr, "%s: evemu does not accept the device description\n", argv[1]);
		status = 1;
	} else {
		dump_description(dev);
		while (evemu_read_event(fp, &ev) > 0) {
			printf("event %ld %ld %u %u %d\n", (long)ev.input_event_sec,
			       (long)ev.input_event_usec, ev.type, ev.code, ev.value);
			events++;
		}
		if (!feof(fp)) {
			fprintf(stderr, "%s: evemu stops after %ld events\n", argv[1], events);
			status = 1;
		}
	}
	if (dev)
		evemu_delete(dev);
	fclose(fp);
	return status;
}
