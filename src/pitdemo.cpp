/*
 * PITDEMO: sounds 850 Hz on the PC speaker from 8254 channel 2 and shows
 * the status byte of each of the timer's counters while the tone plays.
 */
#include <dos.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "ports.h"

/* Load channel 2 with the count for this many hertz, low byte first. */
void SetCount(int16_t frequency)
{
	int16_t value = (int16_t)(1193180 / (int32_t)frequency);

	outb(value & 0xFF, 0x42);
	outb((value >> 8) & 0xFF, 0x42);
}

/* Stands in for the text buffer if the heap has no room. */
static char spare[9];

/* Latch and print the status byte of counters 0, 1 and 2, in base 2. */
void readStatusWords()
{
	char *str = (char *)calloc(9, 1);
	unsigned char temp;

	if (!str)
		str = spare;

	outb(0xE2, 0x43);
	temp = inb(0x40);
	itoa(temp, str, 2);
	printf("Слово состояния канала 0: %s\n", str);

	outb(0xE4, 0x43);
	temp = inb(0x41);
	itoa(temp, str, 2);
	printf("Слово состояния канала 1: %s\n", str);

	outb(0xE8, 0x43);
	temp = inb(0x42);
	itoa(temp, str, 2);
	printf("Слово состояния канала 2: %s\n", str);

	if (str != spare)
		free(str);
}

int main()
{
	char port61;

	outb(0xB6, 0x43); /* channel 2, lsb then msb, mode 3, binary */
	SetCount(850);
	port61 = inb(0x61);
	port61 |= 0x03; /* gate channel 2, speaker on */
	outb(port61, 0x61);
	readStatusWords();
	delay(4000);
	port61 &= 0xFC; /* gate and speaker off */
	outb(port61, 0x61);
	return 0;
}
